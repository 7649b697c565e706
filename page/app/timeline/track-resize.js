// Track heights set by dragging a lane's bottom edge (or a header's grip), and the headers that
// follow them.
import { hooks } from '../hooks.js';
import { pushUndo } from '../arrange/undo.js';
import { MAX_TRACK_H, MIN_TRACK_H, state } from '../arrange/model.js';
import { actOn } from '../arrange/tracks.js';
import { view, redraw } from '../ui/view.js';
import { rowY, trackH } from '../ui/geometry.js';
import { sizeHeaders } from './header-sizes.js';
import { dragCursor, followDrag } from '../ui/drag.js';
import { updateScrollExtent } from './scroll-extent.js';
import { rememberView } from './view-history.js';
import { clamp } from '../arrange/numbers.js';

const EDGE_PX = 3;
const THRESHOLD_PX = 2;

export const clampTrackH = (h) => clamp(Math.round(h), MIN_TRACK_H, MAX_TRACK_H);

export function laneEdgeAt(y) {
  for (let i = 0; i < state.tracks.length; i++) {
    if (Math.abs(rowY(i) + trackH(i) - y) <= EDGE_PX) return i;
  }
  return -1;
}

const resizeTargets = (i) => actOn(state.tracks[i]);

export function startTrackResize(i, clientY) {
  const targets = resizeTargets(i).map((track) => ({ track, from: track.height || trackH(state.tracks.indexOf(track)) }));
  let moved = false;
  dragCursor('row-resize');
  const move = (e) => {
    const dy = e.clientY - clientY;
    if (!moved && Math.abs(dy) < THRESHOLD_PX) return;
    if (!moved) {
      moved = true;
      rememberView();
      pushUndo();
    }
    for (const { track, from } of targets) track.height = clampTrackH(from + dy);
    sizeHeaders();
    updateScrollExtent();
    redraw();
  };
  followDrag(move, () => {
    dragCursor(null);
    view.resizeHover = -1;
    if (moved) hooks.renderHeaders();
  });
}

export function resetTrackHeight(i) {
  pushUndo();
  for (const track of resizeTargets(i)) delete track.height;
  hooks.renderHeaders();
  updateScrollExtent();
  redraw();
}
