// The project cursor, the time selection, and the keyboard's steps and jumps: to grid lines and
// bars, to clip edges, to markers and region edges.
import { hooks } from '../hooks.js';
import { editor, state } from './model.js';
import { gridSize } from './snapping.js';
import { clipEnd } from './source-timing.js';
import { spb } from './tempo-map.js';

const ON_LINE_EPS = 1e-6;
const FORWARD_EPS = 1e-4;
const STOPPED_SLACK = 1e-4;
const PLAYING_SLACK_SEC = 0.3;
const RECENT_JUMP_MS = 4000;
const SAME_POINT = 1e-6;

// The last keyboard jump; it only matters while playing, when playback runs on between presses.
const lastJump = { beat: null, at: 0 };

export function projectCursorBeat() {
  return editor.playing ? hooks.currentBeat() : editor.playhead;
}

export function sortedMarkers() {
  return [...state.markers].sort((a, b) => a.beat - b.beat);
}

export function clearTimeSelection(beat = projectCursorBeat()) {
  Object.assign(editor.timeSelection, { anchor: null, start: beat, end: beat });
}

export function moveProjectCursor(beat, extend = false) {
  if (!Number.isFinite(beat)) return;
  const to = Math.max(0, beat);
  const sel = editor.timeSelection;
  if (extend) {
    if (sel.anchor == null) sel.anchor = projectCursorBeat();
    sel.start = Math.min(sel.anchor, to);
    sel.end = Math.max(sel.anchor, to);
  } else {
    clearTimeSelection(to);
  }
  editor.playhead = to;
  hooks.seek(to);
  hooks.updateNavigation();
  hooks.redraw();
}

export function jumpTo(to, extend = false, now = performance.now()) {
  Object.assign(lastJump, { beat: to, at: now });
  moveProjectCursor(to, extend);
  hooks.revealBeat(Math.max(0, to));
}

// A cursor on a line (within a millionth of a step) moves a whole step; between lines it moves
// to the neighbouring line.
export function stepTarget(cursor, step, dir) {
  if (dir > 0) return (Math.floor(cursor / step + ON_LINE_EPS) + 1) * step;
  return Math.max(0, (Math.ceil(cursor / step - ON_LINE_EPS) - 1) * step);
}

export function projectStep(dir, large = false, extend = false) {
  const step = large ? state.beatsPerBar : gridSize() || 0.25;
  jumpTo(stepTarget(projectCursorBeat(), step, dir), extend);
}

export function nextPoint(points, cursor) {
  return points.find((p) => p > cursor + FORWARD_EPS) ?? null;
}

// Backwards while playing, the spot the last jump went to lies just behind the cursor by the next
// press; skipping it (and a little slack) keeps repeated presses walking back.
export function previousPoint(points, cursor, playing = editor.playing, now = performance.now()) {
  const slack = playing ? PLAYING_SLACK_SEC / spb(cursor) : STOPPED_SLACK;
  const skip = playing && lastJump.beat != null && now - lastJump.at < RECENT_JUMP_MS ? lastJump.beat : null;
  let found = null;
  for (const p of points) {
    if (p >= cursor - slack) break;
    if (skip != null && Math.abs(p - skip) <= SAME_POINT) continue;
    found = p;
  }
  return found;
}

const round6 = (x) => Math.round(x * 1e6) / 1e6;
const ascendingUnique = (values) => [...new Set(values)].sort((a, b) => a - b);

export function editPoints() {
  const first = state.clips.find((c) => editor.selection.has(c.id));
  const trackId = first ? first.trackId : editor.focusTrackId;
  const own = state.clips.filter((c) => c.trackId === trackId);
  const clips = own.length ? own : state.clips;
  const points = [0];
  for (const c of clips) points.push(round6(c.startBeat), round6(clipEnd(c)));
  return ascendingUnique(points);
}

export function markerPoints() {
  const points = state.markers.map((m) => m.beat);
  for (const r of state.regions) points.push(r.beat, r.endBeat);
  return ascendingUnique(points);
}

function jumpAlong(points, dir, extend, messages) {
  const cursor = projectCursorBeat();
  const to = dir < 0 ? previousPoint(points, cursor) : nextPoint(points, cursor);
  if (to == null) {
    hooks.toast(dir < 0 ? messages.before : messages.after);
    return;
  }
  jumpTo(to, extend);
}

export function jumpEdit(dir, extend = false) {
  jumpAlong(editPoints(), dir, extend, { before: 'Already at the start', after: 'No more edits after this' });
}

export function jumpMarker(dir, extend = false) {
  const points = markerPoints();
  if (!points.length) {
    hooks.toast('No markers yet (M adds one)');
    return;
  }
  jumpAlong(points, dir, extend, { before: 'No marker before this', after: 'No marker after this' });
}

export function jumpToMarker(n, extend = false) {
  const marker = sortedMarkers()[n - 1];
  if (marker) jumpTo(marker.beat, extend);
}

export function selectionBounds() {
  const sel = editor.timeSelection;
  if (sel.end - sel.start > ON_LINE_EPS) return { a: sel.start, b: sel.end };
  const clips = state.clips.filter((c) => editor.selection.has(c.id));
  if (!clips.length) return null;
  return { a: Math.min(...clips.map((c) => c.startBeat)), b: Math.max(...clips.map(clipEnd)) };
}
