// Moving a track by dragging its header; the drop place shows as a line across the headers and
// the lanes.
import { state } from '../arrange/model.js';
import { moveTrack, trackInsertIndex } from '../arrange/tracks.js';
import { $ } from '../ui/dom.js';
import { dragCursor, followDrag } from '../ui/drag.js';
import { view, redraw } from '../ui/view.js';
import { trackTop } from '../ui/geometry.js';

const THRESHOLD_PX = 6;

function rowTops() {
  const tops = [];
  for (let i = 0; i <= state.tracks.length; i++) tops.push(trackTop(i));
  return tops;
}

function showDropLine(y) {
  const line = $('#trackDropLine');
  view.trackMoveLine = y;
  if (line) {
    line.hidden = y == null;
    if (y != null) line.style.top = `${y - 1}px`;
  }
  redraw();
}

export function startTrackMove(track, clientY) {
  const from = state.tracks.indexOf(track);
  if (from < 0) return;
  const column = $('#headers').getBoundingClientRect();
  let insertAt = null;
  const move = (e) => {
    if (insertAt == null && Math.abs(e.clientY - clientY) < THRESHOLD_PX) return;
    dragCursor('grabbing');
    const tops = rowTops();
    insertAt = trackInsertIndex(e.clientY - column.top + view.scrollY, tops);
    showDropLine(tops[insertAt] - view.scrollY);
  };
  followDrag(move, () => {
    dragCursor(null);
    showDropLine(null);
    if (insertAt != null) moveTrack(from, insertAt);
  });
}
