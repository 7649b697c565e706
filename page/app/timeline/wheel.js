// The mouse wheel over the timeline, ruler and headers: zoom by default, scroll with Ctrl, track
// heights with Shift. Every event is normalised so wheels and touchpads move at the same rate.
import { state, TRACK_H } from '../arrange/model.js';
import { view } from '../ui/view.js';
import { isTextEntry } from '../ui/text-entry.js';
import { browseTimeline, scrollVert, setZoom, zoomTracks } from './scroll-zoom.js';
import { rememberView } from './view-history.js';
import { playheadAnchor } from './cursor.js';
import { timelineCanvas, visibleHeight } from '../ui/viewport.js';

const NOTCH = 1.15;
const LINE_PX = 24;

export function wheelUnit(e) {
  if (e.deltaMode === 1) return LINE_PX;
  if (e.deltaMode === 2) return visibleHeight();
  return 1;
}

export function wheelFactor(e, perNotch) {
  let d = e.deltaY || e.deltaX;
  if (e.deltaMode === 1) d *= 33;
  else if (e.deltaMode === 2) d *= 400;
  d = Math.min(150, Math.max(-150, d));
  return perNotch ** (-d / 100);
}

// Saves up factors until they move the smallest row by a whole pixel, so small touchpad steps
// are not all lost to rounding.
export function heightStep(factor, rows) {
  view.wheelHeightPending *= factor;
  const smallest = Math.min(...rows.map((t) => t.height || TRACK_H));
  if (Math.abs(smallest * view.wheelHeightPending - smallest) < 1) return 1;
  const saved = view.wheelHeightPending;
  view.wheelHeightPending = 1;
  return saved;
}

// What the wheel does, in the words of the shortcuts overlay; kept beside the handler it describes.
export const WHEEL_HELP = 'Zoom time · Ctrl: scroll tracks · Ctrl+Shift: scroll sideways · Shift: track height · Alt: zoom time · Swipe sideways: scroll sideways';

export function timelineWheel(e) {
  if (isTextEntry(e.target)) return;
  e.preventDefault();
  const canvas = timelineCanvas();
  canvas.focus({ preventScroll: true });
  const box = canvas.getBoundingClientRect();
  const overHeaders = !!e.target.closest?.('#headers');
  const zoomAnchor = () => (overHeaders ? playheadAnchor() : e.clientX - box.left);
  const unit = wheelUnit(e);
  if (e.ctrlKey || e.metaKey) {
    rememberView('scroll');
    const d = (e.deltaY || e.deltaX) * unit;
    if (e.shiftKey) browseTimeline(d);
    else scrollVert(d);
  } else if (e.altKey) {
    setZoom(view.pxPerBeat * wheelFactor(e, NOTCH), zoomAnchor());
  } else if (e.shiftKey) {
    if (!state.tracks.length) return;
    const factor = heightStep(wheelFactor(e, NOTCH), state.tracks);
    if (factor !== 1) zoomTracks(factor, e.clientY - box.top);
  } else if (Math.abs(e.deltaX) > Math.abs(e.deltaY)) {
    rememberView('scroll');
    browseTimeline(e.deltaX * unit);
  } else {
    setZoom(view.pxPerBeat * wheelFactor(e, NOTCH), zoomAnchor());
  }
}
