// Where the grid lines, bar numbers and time ticks of the timeline and ruler fall. Every step
// grows with the zoom so lines stay a readable distance apart at any zoom.
import { state } from '../arrange/model.js';
import { view } from '../ui/view.js';
import { beatToX, xToBeat } from '../ui/geometry.js';
import { beatToSec, secToBeat, tempoSegs } from '../arrange/tempo-map.js';

const LABEL_BARS = [1, 2, 4, 8, 16, 32, 64];
const TIME_STEPS = [0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600];
const MAJOR_EPS = 1e-6;

function firstWide(steps, pxPerUnit, minPx, fallback) {
  for (const step of steps) if (step * pxPerUnit >= minPx) return step;
  return fallback;
}

export function gridLines(W, minPx) {
  const bar = state.beatsPerBar;
  const step = firstWide([0.25, 0.5, 1, bar, 2 * bar, 4 * bar, 8 * bar, 16 * bar], view.pxPerBeat, minPx, 16 * bar);
  const beats = [];
  for (let k = Math.max(0, Math.floor(xToBeat(0) / step)); ; k++) {
    const beat = k * step;
    if (beatToX(beat) > W) break;
    beats.push(beat);
  }
  return { step, beats };
}

// Bar numbers are written on every n-th bar, n spanning at least 44 px.
export function barLabelStep() {
  return firstWide(LABEL_BARS, view.pxPerBeat * state.beatsPerBar, 44, 128);
}

// Seconds fall unevenly on beats once the tempo changes, so the step is chosen where seconds are
// narrowest: at the slowest tempo of the map.
export function timeTicks(W) {
  let slowest = Infinity;
  for (const seg of tempoSegs()) slowest = Math.min(slowest, seg.bpm, seg.bpm1);
  const pxPerSec = (view.pxPerBeat * slowest) / 60;
  const major = firstWide(TIME_STEPS, pxPerSec, 56, 1200);
  const minor = major / (major >= 60 ? 4 : major >= 10 ? 5 : 2);
  const ticks = [];
  const end = beatToSec(xToBeat(W));
  for (let k = Math.max(0, Math.floor(beatToSec(xToBeat(0)) / minor)); ; k++) {
    const s = k * minor;
    if (s > end) break;
    const q = s / major;
    ticks.push({ s, x: beatToX(secToBeat(s)), major: Math.abs(q - Math.round(q)) < MAJOR_EPS });
  }
  return { major, minor, ticks };
}

export function timeLabel(s, major) {
  const m = Math.floor(s / 60);
  const sec = s - 60 * m;
  const text = major < 1 ? sec.toFixed(1).padStart(4, '0') : String(Math.round(sec)).padStart(2, '0');
  return `${m}:${text}`;
}
