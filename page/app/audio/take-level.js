// What a take's blocks show while it is recorded: the live waveform (the loudest sample per
// 1/PEAK_RATE s), the loudest sample so far, the Rec button's fill level and its pulse.
import { PEAK_RATE } from '../arrange/model.js';

const FLOOR_DB = 60;

// The level display's part of a fresh take record.
export const freshLevels = () => ({ peaks: [], binLeft: null, binMax: 0, peak: 0 });

// Adds one block to the take's waveform and peak; answers the block's loudest sample. Bins are
// rate/PEAK_RATE samples long, the fraction carried from bin to bin.
export function addBlockLevels(take, L, R, rate) {
  const binLength = rate / PEAK_RATE;
  let left = take.binLeft ?? binLength;
  let binMax = take.binMax;
  let loudest = 0;
  for (let i = 0; i < L.length; i++) {
    const l = Math.abs(L[i]);
    const r = Math.abs(R[i]);
    const v = l > r ? l : r;
    if (v > loudest) loudest = v;
    if (v > binMax) binMax = v;
    if (--left <= 0) {
      take.peaks.push(binMax);
      binMax = 0;
      left += binLength;
    }
  }
  take.binLeft = left;
  take.binMax = binMax;
  if (loudest > take.peak) take.peak = loudest;
  return loudest;
}

// -60 dBFS is empty, 0 dBFS full.
export function levelPercent(sample) {
  const fill = (20 * Math.log10(sample + 1e-9) + FLOOR_DB) / FLOOR_DB;
  return Math.min(1, Math.max(0, fill)) * 100;
}

// The length captured so far, in seconds: one peak per 1/PEAK_RATE s.
export const capturedSeconds = (take) => take.peaks.length / PEAK_RATE;

// The pulse's glow, 0 to 1, `seconds` into the take: at rest on every whole second, full on every
// half.
export const pulseGlow = (seconds) => (1 - Math.cos(2 * Math.PI * seconds)) / 2;
