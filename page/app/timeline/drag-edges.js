// Trimming a clip's ends; the right end can also lay repeats of the clip up to the mouse.
import { copyClip } from '../arrange/groups.js';
import { editor, state } from '../arrange/model.js';
import { clamp } from '../arrange/numbers.js';
import { snap } from '../arrange/snapping.js';
import { clipBeatAt, clipEnd, clipSrcAt } from '../arrange/source-timing.js';
import { xToBeat } from './geometry.js';

const MIN_BEATS = 1 / 32;
const MAX_REPEATS = 1000;

export function prepareEdge(drag) {
  const { clip } = drag;
  drag.orig = { start: clip.startBeat, offset: clip.offset, length: clip.length };
  drag.origPts = { gainPts: clip.gainPts, panPts: clip.panPts };
  drag.repeats = [];
}

// The clip as it was when the drag began.
const asWas = (drag) => ({ ...drag.clip, startBeat: drag.orig.start, offset: drag.orig.offset, length: drag.orig.length });

export function stepTrimLeft(drag, x, noSnap) {
  const was = asWas(drag);
  const { clip, orig } = drag;
  const lowest = Math.max(0, clipBeatAt(was, 0));
  const start = Math.max(lowest, Math.min(snap(xToBeat(x), noSnap), clipEnd(was) - MIN_BEATS));
  const offset = clipSrcAt(was, start);
  Object.assign(clip, { startBeat: start, offset, length: orig.offset + orig.length - offset });
  const moved = start - orig.start;
  for (const key of ['gainPts', 'panPts']) {
    const pts = drag.origPts[key];
    if (pts) clip[key] = pts.map((p) => ({ r: p.r - moved, v: p.v }));
  }
}

function removeRepeats(drag, keep) {
  if (drag.repeats.length <= keep) return;
  const gone = new Set(drag.repeats.splice(keep).map((c) => c.id));
  state.clips = state.clips.filter((c) => !gone.has(c.id));
}

// Copies of the clip back to back from its end up to the target beat, the last one cut there.
function layRepeats(drag, target) {
  const { clip } = drag;
  let at = clipEnd(clip);
  let count = 0;
  while (at < target - MIN_BEATS && count < MAX_REPEATS) {
    let piece = drag.repeats[count];
    if (!piece) {
      piece = copyClip(clip);
      drag.repeats.push(piece);
      state.clips.push(piece);
    }
    Object.assign(piece, { ...clip, id: piece.id, startBeat: at });
    if (clipEnd(piece) > target) piece.length = clipSrcAt(piece, target) - piece.offset;
    at = clipEnd(piece);
    count++;
  }
  removeRepeats(drag, count);
}

function repeatUnit(drag, shift) {
  const src = editor.sources.get(drag.clip.sourceId);
  if (shift) return drag.orig.length;
  if (src?.loopKind && src.beatmatch && src.duration) return src.duration - drag.clip.offset;
  return null;
}

export function stepTrimRight(drag, x, noSnap, shift) {
  const { clip } = drag;
  const was = asWas(drag);
  const target = snap(xToBeat(x), noSnap);
  const unit = repeatUnit(drag, shift);
  if (unit != null && target > clipBeatAt(was, clip.offset + unit)) {
    clip.length = unit;
    layRepeats(drag, target);
    return;
  }
  removeRepeats(drag, 0);
  const duration = editor.sources.get(clip.sourceId)?.duration;
  const longest = duration ? duration - clip.offset : drag.orig.length;
  const shortest = clipSrcAt(was, was.startBeat + MIN_BEATS) - clip.offset;
  clip.length = clamp(clipSrcAt(was, target) - clip.offset, shortest, Math.max(shortest, longest));
}
