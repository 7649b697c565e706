// Zoom in time and in track height, scrolling, and the fit commands. Each only changes the view
// and marks it dirty; the next frame draws.
import { editor, MIN_TRACK_H, state, TRACK_H } from '../arrange/model.js';
import { MAX_TIME_ZOOM, MIN_TIME_ZOOM, view, redraw } from '../ui/view.js';
import { beatToX, contentEnd, rowAt, rowY, trackH, trackTop, xToBeat } from '../ui/geometry.js';
import { $ } from '../ui/dom.js';
import { toast } from '../ui/feedback.js';
import { updateScrollExtent } from './scroll-extent.js';
import { maxScrollX } from './content-extent.js';
import { rememberView } from './view-history.js';
import { clampTrackH } from './track-resize.js';
import { sizeHeaders } from './header-sizes.js';
import { setFollow, stopFollowWhilePlaying } from './follow.js';
import { playheadAnchor, projectCursorBeat } from './cursor.js';
import { updateNavigation } from './nav-toolbar.js';
import { visibleHeight, visibleWidth } from '../ui/viewport.js';
import { clipEnd } from '../arrange/source-timing.js';
import { setMouseTool } from './mouse-tool.js';
import { clamp } from '../arrange/numbers.js';

const FIT_PAD_PX = 24;
const LIBRARY_SQUEEZED = '110px';
export const SMALLEST_TRACKS_MSG =
  'Tracks are at their smallest readable height. Scroll to see the remaining tracks, or Expand timeline for more room.';

export const clampZoom = (ppb) => clamp(ppb, MIN_TIME_ZOOM, MAX_TIME_ZOOM);

export function setZoom(ppb, anchorX = playheadAnchor()) {
  if (!Number.isFinite(ppb) || !Number.isFinite(anchorX)) return;
  rememberView('time-zoom');
  const anchor = clamp(anchorX, 0, visibleWidth());
  const beat = xToBeat(anchor);
  view.pxPerBeat = clampZoom(ppb);
  view.scrollX = Math.max(0, beat * view.pxPerBeat - anchor);
  updateScrollExtent();
  if (editor.playing && view.followPlayhead) {
    const x = beatToX(projectCursorBeat());
    if (x < 0 || x > visibleWidth()) {
      setFollow(false);
      updateNavigation();
    }
  }
}

export function browseTimeline(dx, dy = 0) {
  if (dx) stopFollowWhilePlaying();
  view.scrollX = clamp(view.scrollX + dx, 0, maxScrollX());
  view.scrollY += dy;
  updateScrollExtent();
  redraw();
}

export function scrollVert(dy) {
  view.scrollY += dy;
  updateScrollExtent();
  redraw();
}

export function setVisibleBeatRange(a, b) {
  const width = visibleWidth();
  const span = Math.max(width / MAX_TIME_ZOOM, b - a);
  view.pxPerBeat = clampZoom(width / span);
  view.scrollX = a * view.pxPerBeat;
  updateScrollExtent();
  redraw();
}

export function fitTimeRange(a, b) {
  if (!Number.isFinite(a) || !Number.isFinite(b)) return;
  stopFollowWhilePlaying();
  rememberView();
  view.pxPerBeat = clampZoom((visibleWidth() - 2 * FIT_PAD_PX) / Math.max(1, b - a));
  view.scrollX = Math.max(0, a * view.pxPerBeat - FIT_PAD_PX);
  updateScrollExtent();
}

export function fitWholeSong() {
  fitTimeRange(0, Math.max(4 * state.beatsPerBar, contentEnd()));
}

export function fitLoop() {
  fitTimeRange(editor.loop.start, editor.loop.end);
}

export function fitSelectedClips() {
  const sel = editor.timeSelection;
  if (sel.end > sel.start) {
    fitTimeRange(sel.start, sel.end);
    return;
  }
  const clips = state.clips.filter((c) => editor.selection.has(c.id));
  if (!clips.length) {
    toast('Select clips first, then choose Selection');
    return;
  }
  fitTimeRange(Math.min(...clips.map((c) => c.startBeat)), Math.max(...clips.map(clipEnd)));
  const rows = clips.map((c) => state.tracks.findIndex((t) => t.id === c.trackId)).filter((i) => i >= 0);
  if (rows.length) {
    view.scrollY = trackTop(Math.min(...rows));
    updateScrollExtent();
  }
}

const expanded = () => document.body.classList.contains('timeline-expanded');

export function fitAllTracks() {
  const count = state.tracks.length;
  if (!count) return;
  rememberView();
  if (count * MIN_TRACK_H > visibleHeight() && !expanded()) {
    $('#bottom')?.style.setProperty('--bottom-h', LIBRARY_SQUEEZED);
    if (count * MIN_TRACK_H > visibleHeight()) document.body.classList.add('timeline-expanded');
  }
  const height = visibleHeight();
  const each = clampTrackH(Math.floor((height - 2) / count));
  for (const track of state.tracks) track.height = each;
  view.scrollY = 0;
  sizeHeaders();
  updateScrollExtent();
  redraw();
  if (each === MIN_TRACK_H && count * MIN_TRACK_H > height) toast(SMALLEST_TRACKS_MSG);
}

export function resetTimelineView() {
  rememberView();
  for (const track of state.tracks) delete track.height;
  view.scrollY = 0;
  view.pxPerBeat = clampZoom((visibleWidth() - 2 * FIT_PAD_PX) / Math.max(16, contentEnd()));
  view.scrollX = 0;
  sizeHeaders();
  updateScrollExtent();
  redraw();
  setMouseTool('select');
}

export function toggleTimelineFocus() {
  rememberView();
  document.body.classList.toggle('timeline-expanded');
  updateScrollExtent();
  redraw();
}

// The same spot of the anchor's track stays under the anchor.
export function zoomTracks(factor, anchorY = null) {
  const count = state.tracks.length;
  if (!count || !Number.isFinite(factor)) return;
  rememberView('track-height');
  const height = visibleHeight();
  let anchor = anchorY;
  if (anchor == null) {
    const focused = state.tracks.findIndex((t) => t.id === editor.focusTrackId);
    const top = focused >= 0 ? rowY(focused) : 0;
    const visible = focused >= 0 && top < height && top + trackH(focused) > 0;
    anchor = visible ? clamp(top + trackH(focused) / 2, 0, height) : height / 2;
  }
  const row = clamp(rowAt(anchor), 0, count - 1);
  const fraction = clamp((anchor - rowY(row)) / trackH(row), 0, 1);
  for (const track of state.tracks) track.height = clampTrackH((track.height || TRACK_H) * factor);
  view.scrollY = Math.max(0, trackTop(row) + fraction * trackH(row) - anchor);
  sizeHeaders();
  updateScrollExtent();
  redraw();
}

// The Zoom tool's box: its beats fill the width; a tall enough box also sets the track heights so
// the box's rows fill the height, with the spot at its top edge at the top of the timeline.
export function zoomToBox(left, top, right, bottom) {
  const a = xToBeat(left);
  const b = xToBeat(right);
  const count = state.tracks.length;
  const row = clamp(rowAt(top), 0, Math.max(0, count - 1));
  const fraction = count ? clamp((top - rowY(row)) / trackH(row), 0, 1) : 0;
  fitTimeRange(a, b);
  if (bottom - top < 12 || !count) return;
  const factor = visibleHeight() / (bottom - top);
  for (const track of state.tracks) track.height = clampTrackH((track.height || TRACK_H) * factor);
  view.scrollY = trackTop(row) + fraction * trackH(row);
  sizeHeaders();
  updateScrollExtent();
  redraw();
}

// Scrolls the least that brings a track's row whole into view (its top when taller than the view).
export function revealTrackRow(row) {
  const top = trackTop(row);
  const bottom = top + trackH(row);
  const height = visibleHeight();
  if (top < view.scrollY || bottom - top > height) view.scrollY = top;
  else if (bottom > view.scrollY + height) view.scrollY = bottom - height;
  else return;
  updateScrollExtent();
}
