// The vocal presets: what each one sets in the vocal chain, and the echo and reverb it brings.
import { fxOf } from '../arrange/fx-record.js';

// One row per preset, in the order of every preset list: key, label, low cut Hz, mud dB at Hz,
// presence dB at Hz, air dB, compressor [dB above the vocal's own level where it starts, ratio,
// attack s, release s], make-up dB, warmth, echo [on, beats, feedback, mix], reverb [on, s, mix].
const ROWS = [
  ['pop', 'Pop', 100, -2.5, 300, 3, 3000, 4, [0, 4, 0.005, 0.12], 3.2, 0.2, [true, 0.5, 0.25, 0.12], [true, 2.0, 0.2]],
  ['rnb', 'R&B', 90, -1.5, 300, 2, 2800, 3, [1, 3, 0.008, 0.18], 1.9, 0.35, [true, 1, 0.3, 0.15], [true, 2.8, 0.28]],
  ['rap', 'Rap / Hip-hop', 110, -3, 280, 4, 3500, 2, [-3, 6, 0.003, 0.08], 5.8, 0.3, [false, 0.5, 0.2, 0.1], [true, 1.2, 0.08]],
  ['ballad', 'Ballad', 80, -1, 320, 2, 3000, 3.5, [3, 2.5, 0.01, 0.25], 0.4, 0.15, [true, 1.5, 0.35, 0.15], [true, 4, 0.35]],
  ['podcast', 'Podcast / voice-over', 90, -3, 250, 3, 3000, 1, [-2, 5, 0.005, 0.15], 5.1, 0.1, [false, 0.5, 0.2, 0.1], [false, 1, 0.1]],
];

export const VOCAL_PRESETS = Object.fromEntries(
  ROWS.map(([key, label, lowcut, mud, mudHz, pres, presHz, air, comp, makeup, warm, echo, reverb]) => [key, {
    label, lowcut, mud, mudHz, pres, presHz, air, comp, makeup, warm,
    echo: { on: echo[0], time: echo[1], feedback: echo[2], mix: echo[3] },
    reverb: { on: reverb[0], size: reverb[1], mix: reverb[2] },
  }]),
);

export const isVocalPreset = (key) => Object.hasOwn(VOCAL_PRESETS, key);

// "off" and unknown keys leave echo and reverb as they are; the amount is never touched.
export function applyVocalPreset(track, preset) {
  const fx = fxOf(track);
  fx.vocal.preset = preset;
  if (!isVocalPreset(preset)) return;
  const p = VOCAL_PRESETS[preset];
  Object.assign(fx.echo, p.echo);
  Object.assign(fx.reverb, p.reverb);
}
