// The tempo of audio made on the timeline (a bounce, a recording) from beat b0 on: the tempo at
// its start, and over a tempo that changes within it an anchor on every beat, so the audio keeps
// following the timeline when the tempo is edited later.
import { state } from './model.js';
import { beatToSec, bpmAt, secToBeat } from './tempo-map.js';

const SAME_BPM = 1e-6;
const NEAR_BEAT = 1e-6;
const MIN_ANCHORS = 2;

export function mediaTiming(b0, duration) {
  const bpm = bpmAt(b0);
  const t0 = beatToSec(b0);
  const end = secToBeat(t0 + duration);
  const changeInside = state.tempos.some((t) => t.beat > b0 - NEAR_BEAT && t.beat < end + 1);
  if (Math.abs(bpmAt(end) - bpm) < SAME_BPM && !changeInside) return { bpm, beatMap: null };
  const beatMap = [];
  for (let beat = b0; beat <= end + 1; beat++) beatMap.push({ t: beatToSec(beat) - t0, beat: beat - b0 });
  return { bpm, beatMap: beatMap.length >= MIN_ANCHORS ? beatMap : null };
}
