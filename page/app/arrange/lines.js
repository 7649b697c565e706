// Where a clip's gain and pan lines sit in its waveform area, and the values at a screen y.
// The gain scale is even in dB above unity and a squared fader law below it.
import { CLIP_HEAD, TRACK_H } from './model.js';
import { clamp } from './numbers.js';
import { RANGES } from './ranges.js';

export const GAIN_MAX = RANGES.clip.gain.max;
export const GAIN_UNITY_F = 0.25;

const UNITY_STICKY = 0.012;
const SILENT_GAIN = 0.001;
const CENTRE_STICKY = 0.04;

export function waveArea(rowTop, laneH = TRACK_H) {
  return { top: rowTop + 3 + CLIP_HEAD + 2, h: Math.max(4, laneH - 7 - CLIP_HEAD - 4) };
}

export function gainToF(g) {
  if (g >= 1) return GAIN_UNITY_F * (1 - Math.min(12, 20 * Math.log10(g)) / 12);
  return GAIN_UNITY_F + (1 - GAIN_UNITY_F) * (1 - Math.sqrt(Math.max(0, g)));
}

export function fToGain(f) {
  if (Math.abs(f - GAIN_UNITY_F) < UNITY_STICKY) return 1;
  if (f <= GAIN_UNITY_F) return 10 ** ((12 * (1 - f / GAIN_UNITY_F)) / 20);
  const g = (1 - (f - GAIN_UNITY_F) / (1 - GAIN_UNITY_F)) ** 2;
  return g < SILENT_GAIN ? 0 : g;
}

export function gainLineY(rowTop, gain, laneH = TRACK_H) {
  const area = waveArea(rowTop, laneH);
  return area.top + gainToF(gain) * area.h;
}

export function yToGain(rowTop, y, laneH = TRACK_H) {
  const area = waveArea(rowTop, laneH);
  return fToGain(clamp((y - area.top) / area.h, 0, 1));
}

export function panLineY(rowTop, pan, laneH = TRACK_H) {
  const area = waveArea(rowTop, laneH);
  return area.top + ((pan + 1) / 2) * area.h;
}

export function yToPan(rowTop, y, laneH = TRACK_H) {
  const area = waveArea(rowTop, laneH);
  const p = clamp((2 * (y - area.top)) / area.h - 1, -1, 1);
  return Math.abs(p) < CENTRE_STICKY ? 0 : p;
}
