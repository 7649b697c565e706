// Metronome and count-in clicks: short sine blips straight into the live output, past the
// master volume, limiter and meters, so they are heard but never exported.
import { editor, state } from '../arrange/model.js';
import { mod } from '../arrange/numbers.js';
import { RANGES, inRange } from '../arrange/ranges.js';
import { playback, stopNodeAt } from './playback.js';

const HIGH_HZ = 1760;
const LOW_HZ = 1175;
const ATTACK_S = 0.002;
const DECAY_S = 0.06;
const LENGTH_S = 0.07;
const FLOOR = 0.0005;

function click(ctx, t, hz, peak, out) {
  const osc = ctx.createOscillator();
  osc.frequency.value = hz;
  const g = ctx.createGain();
  g.gain.setValueAtTime(0, t);
  g.gain.linearRampToValueAtTime(peak, t + ATTACK_S);
  g.gain.exponentialRampToValueAtTime(FLOOR, t + DECAY_S);
  osc.connect(g);
  g.connect(playback.master);
  osc.start(t);
  stopNodeAt(osc, t + LENGTH_S);
  out.push(osc);
}

export function scheduleClicks(ctx, a, b, timeOf, out) {
  const volume = inRange(RANGES.view.metronomeVol, editor.metronomeVol);
  for (let beat = Math.ceil(a - 1e-6); beat < b - 1e-6; beat++) {
    const down = mod(beat, state.beatsPerBar) === 0;
    click(ctx, timeOf(beat), down ? HIGH_HZ : LOW_HZ, volume * (down ? 0.5 : 0.32), out);
  }
}

export function countInClicks(ctx, start, beats, interval, out) {
  for (let i = 0; i < beats; i++) {
    const down = i % state.beatsPerBar === 0;
    click(ctx, start + i * interval, down ? HIGH_HZ : LOW_HZ, down ? 0.4 : 0.28, out);
  }
}
