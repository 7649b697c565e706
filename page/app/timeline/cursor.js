// The project cursor on screen: the spot keyboard zoom keeps still, and scrolling it into view.
import { projectCursorBeat } from '../arrange/cursor.js';
import { beatToX } from '../ui/geometry.js';
import { visibleWidth } from '../ui/viewport.js';
import { view, redraw } from '../ui/view.js';
import { syncHScroll } from './scroll-extent.js';

export { projectCursorBeat };

// Zooming from the keyboard or buttons keeps the cursor in place when it is on screen.
export function playheadAnchor() {
  const width = visibleWidth();
  const x = beatToX(projectCursorBeat());
  return x >= 0 && x <= width ? x : width / 2;
}

const REVEAL_RIGHT_PX = 20;
const REVEAL_LEAD = 0.2;

// Scrolls sideways only when the beat is off screen, and then puts it a fifth in from the left.
export function revealBeat(beat) {
  const width = visibleWidth();
  const x = beatToX(beat);
  if (x < 0 || x > width - REVEAL_RIGHT_PX) {
    view.scrollX = Math.max(0, beat * view.pxPerBeat - REVEAL_LEAD * width);
    syncHScroll();
  }
  redraw();
}
