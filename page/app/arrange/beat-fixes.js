// The arithmetic of finding a file's beat by hand: a source time put on the grid, the tempo
// from two marked downbeats, tapped tempos and millisecond nudges.
import { editor, state } from './model.js';
import { clipBeatAt } from './source-timing.js';
import { bpmAt } from './tempo-map.js';

export const MIN_SOURCE_BPM = 20;
export const MAX_SOURCE_BPM = 400;
export const TAPS_KEPT = 17;
export const TAP_SERIES_GAP_MS = 2000;
export const TAPS_FOR_TEMPO = 4;
const GUESS_BPM = 120;

// The clip moves so that source time t sits on the nearest whole beat; a start before 0 moves
// on by whole beats.
export function alignSourceTimeToGrid(clip, t) {
  const at = clipBeatAt(clip, t);
  let target = Math.round(at);
  clip.startBeat += target - at;
  if (clip.startBeat < 0) {
    const later = Math.ceil(-clip.startBeat);
    clip.startBeat += later;
    target += later;
  }
  return target;
}

// Whole bars between the marks make the tempo exact even when the guess is a little off.
export function measuredTempo(dt, guessBpm, beatsPerBar = state.beatsPerBar) {
  const bars = Math.max(1, Math.round((dt * (guessBpm || GUESS_BPM)) / 60 / beatsPerBar));
  const bpm = Math.round(((bars * beatsPerBar * 60) / dt) * 1000) / 1000;
  return { bars, bpm };
}

// Tap times in ms: a long pause starts a new series, and only the latest taps count.
export function addTap(taps, now) {
  if (taps.length && now - taps[taps.length - 1] > TAP_SERIES_GAP_MS) taps.length = 0;
  taps.push(now);
  if (taps.length > TAPS_KEPT) taps.splice(0, taps.length - TAPS_KEPT);
  return taps;
}

export function tappedBpm(taps) {
  if (taps.length < TAPS_FOR_TEMPO) return null;
  const span = taps[taps.length - 1] - taps[0];
  return Math.round(((60000 * (taps.length - 1)) / span) * 10) / 10;
}

export function tapLabel(taps) {
  const bpm = tappedBpm(taps);
  return bpm == null ? `Tap (${taps.length}/${TAPS_FOR_TEMPO})` : `Tap: ${bpm}`;
}

export function nudgeBeats(ms, bpm) {
  return ms / 1000 / (60 / bpm);
}

export function nudgeSelected(ms) {
  for (const clip of state.clips) {
    if (editor.selection.has(clip.id)) clip.startBeat = Math.max(0, clip.startBeat + nudgeBeats(ms, bpmAt(clip.startBeat)));
  }
}
