// The two remembered pane sizes: the track header column (handle #hdrResize) and the library
// panel (bar #splitter). Stored as text in px; reading or writing failures are ignored.
import { updateScrollExtent } from '../timeline/scroll-extent.js';
import { redraw } from '../ui/view.js';
import { dragCursor, followDrag } from '../ui/drag.js';
import { $ } from '../ui/dom.js';

const HEADER_KEY = 'corvessa:headerW';
const BOTTOM_KEY = 'corvessa:bottomH';
export const HEADER_MIN = 200;
export const HEADER_MAX = 560;
export const BOTTOM_MIN = 110;
const BOTTOM_ROOM = 260;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
export const headerWidth = (w) => clamp(Math.round(w), HEADER_MIN, HEADER_MAX);
export const bottomHeight = (h, windowH) => clamp(h, BOTTOM_MIN, Math.max(BOTTOM_MIN, windowH - BOTTOM_ROOM));

function read(key) {
  try {
    return Number(localStorage.getItem(key)) || 0;
  } catch {
    return 0;
  }
}

function write(key, value) {
  try {
    if (value == null) localStorage.removeItem(key);
    else localStorage.setItem(key, String(value));
  } catch {
    // not remembered
  }
}

function refit() {
  updateScrollExtent();
  redraw();
}

const root = () => document.documentElement.style;
const headers = () => $('#headers');

function dragHeader(e) {
  e.preventDefault();
  const handle = e.currentTarget;
  const startX = e.clientX;
  const startW = headers().getBoundingClientRect().width;
  handle.classList.add('dragging');
  dragCursor('col-resize');
  followDrag((m) => {
    root().setProperty('--header-w', `${headerWidth(startW + m.clientX - startX)}px`);
    refit();
  }, () => {
    handle.classList.remove('dragging');
    dragCursor(null);
    write(HEADER_KEY, Math.round(headers().getBoundingClientRect().width));
  });
}

function dragLibrary(e) {
  e.preventDefault();
  const bar = e.currentTarget;
  const bottom = $('#bottom');
  const startY = e.clientY;
  const startH = bottom.getBoundingClientRect().height;
  bar.classList.add('dragging');
  followDrag((m) => {
    bottom.style.setProperty('--bottom-h', `${bottomHeight(startH + startY - m.clientY, window.innerHeight)}px`);
    refit();
  }, () => {
    bar.classList.remove('dragging');
    write(BOTTOM_KEY, Math.round(bottom.getBoundingClientRect().height));
  });
}

export function restoreLayout() {
  const handle = $('#hdrResize');
  const bar = $('#splitter');
  if (handle) {
    handle.title = 'Drag to make the track headers wider or narrower · double-click to reset';
    handle.addEventListener('mousedown', dragHeader);
    handle.addEventListener('dblclick', () => {
      root().removeProperty('--header-w');
      write(HEADER_KEY, null);
      refit();
    });
  }
  if (bar) {
    bar.title = 'Drag to resize the library';
    bar.addEventListener('mousedown', dragLibrary);
  }
  const w = read(HEADER_KEY);
  if (w) root().setProperty('--header-w', `${headerWidth(w)}px`);
  const h = read(BOTTOM_KEY);
  if (h) $('#bottom')?.style.setProperty('--bottom-h', `${bottomHeight(h, window.innerHeight)}px`);
  window.addEventListener('resize', refit);
}
