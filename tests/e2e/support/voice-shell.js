// A fake page API for the voice tools (after the host's decoding of host-decoding.js): records
// every command with its headers and answers the voice commands from `window.__voiceAnswers` (a
// value, or a function of the headers). A command named in `window.__voiceHeld` when it is called
// waits for its answer until `window.__voiceRelease(command)`, so a test sees the page while the
// tool runs for as long as it needs.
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
  window.__voiceHeld = new Set();
  const held = new Map(); // command -> the releases of its waiting calls
  window.__voiceRelease = (command) => {
    for (const release of held.get(command) ?? []) release();
    held.delete(command);
  };
  window.__unreadable = [];
  window.__undecodable = [];
  window.__voiceFailures = {};
  window.__SHELL__ = {
    core: {
      invoke: async (command, payload, options) => {
        const decoded = await window.__fakeHostDecoding(command, payload, options);
        if (decoded !== undefined) return decoded;
        const headers = options?.headers ?? (payload instanceof Uint8Array ? null : payload) ?? null;
        window.__calls.push({ command, headers });
        if (command === 'stem_by_path') {
          if (window.__unreadable.includes(payload.path)) throw new Error('gone');
          return window.__undecodable.includes(payload.path) ? new TextEncoder().encode('no audio here').buffer : wav();
        }
        if (command === 'navigation_settings_read') return { path: '/nav.json', data: null };
        if (window.__voiceHeld.has(command)) {
          await new Promise((resolve) => held.set(command, [...(held.get(command) ?? []), resolve]));
        }
        if (command in window.__voiceFailures) throw window.__voiceFailures[command];
        const answer = window.__voiceAnswers[command];
        return (typeof answer === 'function' ? answer(headers) : answer) ?? null;
      },
    },
  };
}
