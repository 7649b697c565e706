// Trimming a clip's ends; the right end can also lay repeats of the clip up to the mouse.
import { copyClip } from '../arrange/groups.js';
import { editor, state } from '../arrange/model.js';
import { clamp } from '../arrange/numbers.js';
import { snap } from '../arrange/snapping.js';
import { clipBeatAt, clipEnd, clipSrcAt } from '../arrange/source-timing.js';
import { xToBeat } from '../ui/geometry.js';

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

// The last repeat cut at the target beat, or left whole when it ends before.
function cutAt(piece, unit, target) {
  piece.length = unit;
  if (clipEnd(piece) > target) piece.length = clipSrcAt(piece, target) - piece.offset;
}

// Copies of the clip back to back from its end up to the target beat, the last one cut there.
// Every repeat but the last is whole and where it was, so a step only drops the repeats past
// the target, re-cuts the last and appends what the target gained.
function layRepeats(drag, target, unit) {
  const { clip, repeats } = drag;
  if (drag.repeatUnit !== unit) removeRepeats(drag, 0);
  drag.repeatUnit = unit;
  let keep = repeats.length;
  while (keep > 0 && repeats[keep - 1].startBeat >= target - MIN_BEATS) keep--;
  removeRepeats(drag, keep);
  const last = repeats[keep - 1];
  if (last) cutAt(last, unit, target);
  let at = clipEnd(last ?? clip);
  while (at < target - MIN_BEATS && repeats.length < MAX_REPEATS) {
    const piece = copyClip(clip);
    piece.startBeat = at;
    cutAt(piece, unit, target);
    repeats.push(piece);
    state.clips.push(piece);
    at = clipEnd(piece);
  }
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
    layRepeats(drag, target, unit);
    return;
  }
  removeRepeats(drag, 0);
  const duration = editor.sources.get(clip.sourceId)?.duration;
  const longest = duration ? duration - clip.offset : drag.orig.length;
  const shortest = clipSrcAt(was, was.startBeat + MIN_BEATS) - clip.offset;
  clip.length = clamp(clipSrcAt(was, target) - clip.offset, shortest, Math.max(shortest, longest));
}
