// The native scrollbars that mirror the scroll position, and the clamping of the position to
// what can be scrolled.
import { hooks } from '../hooks.js';
import { view, redraw } from '../ui/view.js';
import { contentHeight, maxScrollX, timelineWidth } from './content-extent.js';
import { $ } from '../ui/dom.js';
import { updateNavigation } from './nav-toolbar.js';
import { visibleHeight, visibleWidth } from '../ui/viewport.js';

function shiftHeaders() {
  const inner = $('#headersInner');
  if (!inner) return;
  hooks.headersScrolled();
  inner.style.transform = `translateY(${-view.scrollY}px)`;
}

// Setting the position fires a scroll event later; `syncing` marks that event as ours. It is
// only set when the position really moves, since otherwise no event comes. (The horizontal
// native bar takes no input, so nobody listens to its events.)
function setVScroll(bar, value) {
  const before = bar.scrollTop;
  bar.scrollTop = value;
  if (bar.scrollTop !== before) view.syncing = true;
}

export function syncHScroll() {
  const spacer = $('#hspacer');
  const scroller = $('#hscroll');
  if (spacer && scroller) {
    const width = Math.max(timelineWidth(), view.scrollX + visibleWidth());
    spacer.style.width = `${width}px`;
    scroller.scrollLeft = view.scrollX;
  }
  redraw();
  updateNavigation();
}

function vScale() {
  const bar = $('#vscroll');
  return bar && bar.clientHeight ? visibleHeight() / bar.clientHeight : 1;
}

export function syncVScroll() {
  const bar = $('#vscroll');
  const spacer = $('#vspacer');
  if (!bar || !spacer) return;
  const scale = vScale();
  spacer.style.height = `${Math.max(contentHeight(), visibleHeight()) / scale}px`;
  setVScroll(bar, view.scrollY / scale);
}

export function onVScroll() {
  if (view.syncing) {
    view.syncing = false;
    return;
  }
  view.scrollY = $('#vscroll').scrollTop * vScale();
  shiftHeaders();
  redraw();
}

export function updateScrollExtent() {
  const spacer = $('#hspacer');
  if (spacer) spacer.style.width = `${timelineWidth()}px`;
  view.scrollX = Math.min(Math.max(0, view.scrollX), maxScrollX());
  view.scrollY = Math.min(Math.max(0, view.scrollY), Math.max(0, contentHeight() - visibleHeight()));
  shiftHeaders();
  syncHScroll();
  syncVScroll();
  updateNavigation();
}
