// Parts of clips and cleared ranges on a track: what punch-in and comping put in place of what
// was there.
import { splitClip } from './clip-edits.js';
import { newId } from './ids.js';
import { state } from './model.js';
import { clipEnd, clipSrcAt } from './source-timing.js';

const SHORTEST_PART = 1 / 64;
const PART_FADE = 0.03;
const EDGE = 1e-6;

// The piece of a clip between beats a and b, with short fades so its edges do not click.
export function clipPart(clip, a, b, extra = {}) {
  const s = Math.max(a, clip.startBeat);
  const e = Math.min(b, clipEnd(clip));
  if (e - s < SHORTEST_PART) return null;
  const offset = clipSrcAt(clip, s);
  const part = { ...clip, ...extra, id: newId('c'), startBeat: s, offset, length: clipSrcAt(clip, e) - offset,
    fadeIn: PART_FADE, fadeOut: PART_FADE };
  delete part.gainPts;
  delete part.panPts;
  return part;
}

const across = (beat) => (c) => c.startBeat < beat - EDGE && clipEnd(c) > beat + EDGE;

// Clips of the track running across a or b are split there; then all that lies within goes.
export function clearRegion(trackId, a, b) {
  for (const edge of [a, b]) {
    for (const clip of state.clips.filter((c) => c.trackId === trackId).filter(across(edge))) splitClip(clip, edge);
  }
  state.clips = state.clips.filter((c) => c.trackId !== trackId || c.startBeat < a - EDGE || clipEnd(c) > b + EDGE);
}
