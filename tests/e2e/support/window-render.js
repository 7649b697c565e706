// Windowed renders against the render in one context: arrangements whose effects remember long
// or run in over the margin alone, and the page-side comparison (a function run in the page:
// Chromium's or the program's web view).
import { clip, track } from './split-render.js';
import { defaultFx } from '../../../page/app/arrange/fx-record.js';

export const vocal = (fields) => track('vocal', { pan: -0.5, fx: { ...defaultFx(), vocal: { preset: 'pop', amount: 0.7 } }, ...fields });

// A vocal preset beside a plain track: the run-in is only the margin after the effects' memory.
export const VOCAL_ALONE = {
  beats: 48,
  windowSeconds: 3,
  tracks: [vocal({ volume: 1.5 }), track('plain', { volume: 0.5 })],
  clips: Array.from({ length: 12 }, (_, k) => [
    clip(`v${k}`, 'vocal', k % 2 ? 'noise' : 'mono', 4 * k, 3.5, k % 3),
    clip(`p${k}`, 'plain', 'low', 4 * k + 1, 2),
  ]).flat(),
};

// An echo of one beat at 120 BPM with feedback 0.9, 60 dB down only after 67 repeats (34 s),
// beside a plain track that runs in for less.
export const LONG_ECHO = {
  beats: 24,
  windowSeconds: 5,
  tracks: [track('echo', { fx: { ...defaultFx(), echo: { on: true, time: 1, feedback: 0.9, mix: 0.6 } } }), track('plain', { volume: 0.7 })],
  clips: [clip('e1', 'echo', 'noise', 0, 0.5), clip('e2', 'echo', 'high', 6, 0.25), clip('e3', 'echo', 'low', 14, 0.5),
    ...Array.from({ length: 6 }, (_, k) => clip(`p${k}`, 'plain', k % 2 ? 'low' : 'high', 4 * k + 2, 1))],
};

// The page's arrangement, beats 0 to `beats`, rendered in windows of `windowSeconds` against the
// render in one context, both through the master chain: the largest difference and where it
// lies, the peak, both lengths, the lengths of the contexts the windows made and the run-ins of
// the track groups.
export async function windowedDiff({ beats, windowSeconds, rate }) {
  const { beatToSec } = await import('/app/arrange/tempo-map.js');
  const { fxTail } = await import('/app/arrange/fx-record.js');
  const { renderTracks } = await import('/app/export/offline-render.js');
  const { renderInWindows, runInGroups } = await import('/app/export/render-windows.js');
  const frames = Math.ceil((beatToSec(beats) + fxTail()) * rate) + 1;
  const Native = window.OfflineAudioContext;
  const lengths = [];
  window.OfflineAudioContext = class extends Native {
    constructor(...args) {
      super(...args);
      lengths.push(this.length);
    }
  };
  let windowed;
  try {
    windowed = await renderInWindows(rate, frames, 0, beats, windowSeconds * rate);
  } finally {
    window.OfflineAudioContext = Native;
  }
  const whole = await renderTracks(rate, frames, 0, beats, { master: true, contexts: 1 });
  let diff = 0;
  let at = 0;
  let peak = 0;
  for (let c = 0; c < 2; c++) {
    const x = whole.getChannelData(c);
    const y = windowed.getChannelData(c);
    for (let i = 0; i < x.length; i++) {
      if (Math.abs(x[i] - y[i]) > diff) [diff, at] = [Math.abs(x[i] - y[i]), i / rate];
      peak = Math.max(peak, Math.abs(x[i]));
    }
  }
  return { diff, at, peak, frames, length: windowed.length, lengths, runIns: runInGroups(0, beats).map((group) => group.seconds) };
}

// Both renders are the same graph: they differ only where the limiter's level detector turns
// float rounding into slightly other gains (up to 4e-6 measured); a window started before its
// effects had run in differs by 1e-4 or more.
export const WINDOW_TOLERANCE = 1e-4;
