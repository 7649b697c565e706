// The timeline canvas's editing listeners (the Hand and Zoom tools take their presses first).
import { timelineCanvas } from '../ui/viewport.js';
import { onTimelineMouseDown } from './clip-press.js';
import { onTimelineDoubleClick, onTimelineHover, onTimelineLeave } from './hover.js';

export function wireTimelineMouse() {
  const canvas = timelineCanvas();
  canvas.addEventListener('mousedown', onTimelineMouseDown);
  canvas.addEventListener('mousemove', onTimelineHover);
  canvas.addEventListener('mouseleave', onTimelineLeave);
  canvas.addEventListener('dblclick', onTimelineDoubleClick);
}
