// Puts the timeline's navigation on the page: the zoom slider, Follow box, wheels, scrollbars,
// hand and zoom tools, and resizing with the window (its buttons run commands, chrome/).
import { redraw } from '../ui/view.js';
import { $ } from '../ui/dom.js';
import { setZoom, scrollVert } from './scroll-zoom.js';
import { onVScroll, updateScrollExtent } from './scroll-extent.js';
import { sliderToZoom } from './nav-toolbar.js';
import { chooseFollow } from './follow.js';
import { rulerZoomClick, startZoomBox } from './zoom-tool.js';
import { installHandPan } from './hand-pan.js';
import { installRangeScrollbar } from './range-scrollbar.js';
import { timelineWheel } from './wheel.js';

export function wireTimelineNavigation() {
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
