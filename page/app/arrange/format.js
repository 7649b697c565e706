// Positions and times as the user reads them: bar.beat.tick and m:ss.mmm.
import { state } from './model.js';
import { mod } from './numbers.js';

const TICKS_PER_BEAT = 1000;
// Beats such as 2.001 are a hair below their tick in binary; this lets them reach it without
// moving a true 0.9999 up to the next tick.
const TICK_EPS = 1e-6;

export function fmtBars(beat) {
  const ticksPerBar = state.beatsPerBar * TICKS_PER_BEAT;
  const ticks = Math.floor(beat * TICKS_PER_BEAT + TICK_EPS);
  const bar = Math.floor(ticks / ticksPerBar) + 1;
  const inBar = mod(ticks, ticksPerBar);
  const beatInBar = Math.floor(inBar / TICKS_PER_BEAT) + 1;
  const tick = String(inBar % TICKS_PER_BEAT).padStart(3, '0');
  return `${bar}.${beatInBar}.${tick}`;
}

// Milliseconds are rounded before minutes and seconds are split, so 59.9996 s reads 1:00.000.
export function fmtTime(sec, withMs = true) {
  if (sec == null || !Number.isFinite(sec)) return '—';
  if (!withMs) {
    const m = Math.floor(sec / 60);
    return `${m}:${String(Math.floor(sec - 60 * m)).padStart(2, '0')}`;
  }
  const ms = Math.round(sec * 1000);
  const m = Math.floor(ms / 60000);
  const s = (ms - 60000 * m) / 1000;
  return `${m}:${s.toFixed(3).padStart(6, '0')}`;
}

export function stripExt(name) {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? name : name.slice(0, dot);
}

export function fmtBpm(v) {
  return String(Math.round(v * 100) / 100);
}
