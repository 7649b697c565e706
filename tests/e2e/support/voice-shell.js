// A fake page API for the voice tools: records every command with its headers and answers the
// voice commands from `window.__voiceAnswers` (a value, or a function of the headers), after `window.__voiceDelays[command]` ms when set.
// Results read by path are a second of a quiet tone as a WAV file, unless listed in
// `window.__unreadable`, or bytes that are no audio when listed in `window.__undecodable`. A
// command in `window.__voiceFailures` fails with that message, as the host's failures do.
export function voiceShell() {
  const wav = () => {
    const rate = 8000;
    const n = rate;
    const view = new DataView(new ArrayBuffer(44 + n * 2));
    const text = (at, s) => [...s].forEach((ch, i) => view.setUint8(at + i, ch.charCodeAt(0)));
    text(0, 'RIFF'); view.setUint32(4, 36 + n * 2, true); text(8, 'WAVE'); text(12, 'fmt ');
    view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true);
    view.setUint32(24, rate, true); view.setUint32(28, rate * 2, true); view.setUint16(32, 2, true);
    view.setUint16(34, 16, true); text(36, 'data'); view.setUint32(40, n * 2, true);
    for (let i = 0; i < n; i++) view.setInt16(44 + i * 2, Math.round(3000 * Math.sin(i * 0.2)), true);
    return view.buffer;
  };
  window.__calls = [];
  window.__voiceAnswers = {};
  window.__voiceDelays = {};
  window.__unreadable = [];
  window.__undecodable = [];
  window.__voiceFailures = {};
  window.__SHELL__ = {
    core: {
      invoke: async (command, payload, options) => {
        const headers = options?.headers ?? (payload instanceof Uint8Array ? null : payload) ?? null;
        window.__calls.push({ command, headers });
        if (command === 'stem_by_path') {
          if (window.__unreadable.includes(payload.path)) throw new Error('gone');
          return window.__undecodable.includes(payload.path) ? new TextEncoder().encode('no audio here').buffer : wav();
        }
        if (command === 'navigation_settings_read') return { path: '/nav.json', data: null };
        const delay = window.__voiceDelays[command];
        if (delay) await new Promise((resolve) => setTimeout(resolve, delay));
        if (command in window.__voiceFailures) throw window.__voiceFailures[command];
        const answer = window.__voiceAnswers[command];
        return (typeof answer === 'function' ? answer(headers) : answer) ?? null;
      },
    },
  };
}
