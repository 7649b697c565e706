// Puts the timeline's navigation on the page: toolbar buttons, slider, Follow box, wheels,
// scrollbars, hand and zoom tools, and resizing with the window.
import { view, redraw } from '../ui/view.js';
import { $ } from '../ui/dom.js';
import {
  fitAllTracks, fitLoop, fitSelectedClips, fitWholeSong, resetTimelineView, setZoom, toggleTimelineFocus, zoomTracks, scrollVert,
} from './scroll-zoom.js';
import { backTimelineView } from './view-history.js';
import { onVScroll, updateScrollExtent } from './scroll-extent.js';
import { sliderToZoom } from './nav-toolbar.js';
import { chooseFollow } from './follow.js';
import { setMouseTool } from './mouse-tool.js';
import { armZoomTool, rulerZoomClick, startZoomBox } from './zoom-tool.js';
import { installHandPan } from './hand-pan.js';
import { installRangeScrollbar } from './range-scrollbar.js';
import { timelineWheel } from './wheel.js';
import { playheadAnchor } from './cursor.js';

const STEP = 1.4;

const ACTIONS = {
  btnZoomOut: () => setZoom(view.pxPerBeat / STEP),
  btnZoomIn: () => setZoom(view.pxPerBeat * STEP),
  hZoomOut: () => setZoom(view.pxPerBeat / STEP, playheadAnchor()),
  hZoomIn: () => setZoom(view.pxPerBeat * STEP, playheadAnchor()),
  fitSong: fitWholeSong,
  hFit: fitWholeSong,
  fitSelection: fitSelectedClips,
  fitLoop,
  backView: backTimelineView,
  tracksSmaller: () => zoomTracks(0.8),
  vZoomOut: () => zoomTracks(0.8),
  tracksLarger: () => zoomTracks(1.25),
  vZoomIn: () => zoomTracks(1.25),
  fitTracks: fitAllTracks,
  vFit: fitAllTracks,
  resetView: resetTimelineView,
  timelineFocus: toggleTimelineFocus,
  zoomBox: armZoomTool,
  navHand: () => setMouseTool(document.body.classList.contains('timeline-hand') ? 'select' : 'hand'),
};

export function wireTimelineNavigation() {
  for (const [id, action] of Object.entries(ACTIONS)) $('#' + id)?.addEventListener('click', () => action());
  const slider = $('#timeZoom');
  slider.addEventListener('input', () => setZoom(sliderToZoom(Number(slider.value))));
  slider.addEventListener('change', () => slider.blur());
  $('#navFollow').addEventListener('change', (e) => chooseFollow(e.target.checked));
  const timeline = $('#timeline');
  const ruler = $('#ruler');
  for (const el of [timeline, ruler, $('#headers')]) el.addEventListener('wheel', timelineWheel, { passive: false });
  const vscroll = $('#vscroll');
  vscroll.addEventListener('scroll', onVScroll);
  vscroll.addEventListener('wheel', (e) => {
    e.preventDefault();
    scrollVert(e.deltaY);
  }, { passive: false });
  installHandPan([timeline, ruler]);
  timeline.addEventListener('mousedown', startZoomBox, { capture: true });
  ruler.addEventListener('mousedown', rulerZoomClick, { capture: true });
  installRangeScrollbar();
  new ResizeObserver(() => {
    updateScrollExtent();
    redraw();
  }).observe($('#laneWrap'));
}
