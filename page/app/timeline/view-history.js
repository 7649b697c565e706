// Earlier views for "Back view": zoom, scroll, track heights and the library's room. A run of
// wheel or key steps of one kind less than 450 ms apart is one entry.
import { state, TRACK_H } from '../arrange/model.js';
import { view, redraw } from '../ui/view.js';
import { $ } from '../ui/dom.js';
import { sizeHeaders } from './header-sizes.js';
import { updateScrollExtent } from './scroll-extent.js';
import { stopFollowWhilePlaying } from './follow.js';
import { updateNavigation } from './nav-toolbar.js';

export const VIEW_HISTORY_LIMIT = 40;
const RUN_MS = 450;

const library = () => $('#bottom');

export function viewSnapshot() {
  return {
    zoom: view.pxPerBeat,
    x: view.scrollX,
    y: view.scrollY,
    heights: state.tracks.map((t) => [t.id, t.height || TRACK_H]),
    expanded: document.body.classList.contains('timeline-expanded'),
    libraryHeight: library()?.style.getPropertyValue('--bottom-h') ?? '',
  };
}

export function rememberView(group = '') {
  const now = performance.now();
  if (group && group === view.viewGroup && now - view.lastViewRemembered < RUN_MS) {
    view.lastViewRemembered = now;
    return;
  }
  const history = view.viewHistory;
  const snap = viewSnapshot();
  if (!history.length || JSON.stringify(history[history.length - 1]) !== JSON.stringify(snap)) history.push(snap);
  if (history.length > VIEW_HISTORY_LIMIT) history.shift();
  view.lastViewRemembered = now;
  view.viewGroup = group;
  const back = $('#backView');
  if (back) back.disabled = !history.length;
}

export function backTimelineView() {
  const snap = view.viewHistory.pop();
  if (!snap) return;
  stopFollowWhilePlaying();
  view.pxPerBeat = snap.zoom;
  view.scrollX = snap.x;
  view.scrollY = snap.y;
  const heights = new Map(snap.heights);
  for (const track of state.tracks) {
    if (!heights.has(track.id)) continue;
    const h = heights.get(track.id);
    if (h === TRACK_H) delete track.height;
    else track.height = h;
  }
  document.body.classList.toggle('timeline-expanded', snap.expanded);
  const panel = library();
  if (panel) {
    if (snap.libraryHeight) panel.style.setProperty('--bottom-h', snap.libraryHeight);
    else panel.style.removeProperty('--bottom-h');
  }
  sizeHeaders();
  updateScrollExtent();
  redraw();
  view.viewGroup = '';
  updateNavigation();
}
