// Dragging the view by hand: the middle button with any tool, the left button with the Hand
// tool. It runs before, and instead of, every editing handler.
import { hideMenu } from '../ui/menu.js';
import { editor } from '../arrange/model.js';
import { view } from '../ui/view.js';
import { browseTimeline } from './scroll-zoom.js';
import { rememberView } from './view-history.js';
import { stopFollowWhilePlaying } from './follow.js';
import { timelineCanvas } from '../ui/viewport.js';
import { followDrag } from '../ui/drag.js';

export function startTimelinePan(e) {
  if (!(e.button === 1 || (e.button === 0 && editor.tool === 'hand'))) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  timelineCanvas().focus({ preventScroll: true });
  hideMenu();
  rememberView();
  stopFollowWhilePlaying();
  document.body.classList.add('timeline-panning');
  const from = { x: view.scrollX, y: view.scrollY, px: e.clientX, py: e.clientY };
  const move = (m) => {
    view.scrollX = from.x;
    view.scrollY = from.y;
    browseTimeline(from.px - m.clientX, from.py - m.clientY);
  };
  followDrag(move, () => document.body.classList.remove('timeline-panning'));
}

export function installHandPan(canvases) {
  for (const canvas of canvases) {
    canvas.addEventListener('mousedown', startTimelinePan, { capture: true });
    canvas.addEventListener('dblclick', (e) => {
      if (editor.tool === 'hand') e.stopImmediatePropagation();
    }, { capture: true });
    canvas.addEventListener('auxclick', (e) => {
      if (e.button === 1) e.preventDefault();
    });
  }
}
