// What the timeline shows and how it is scrolled, and the one way to ask for a redraw: the next
// animation frame draws whatever was marked dirty since the last one.
import { RANGES } from '../arrange/ranges.js';

export const EDGE_PX = 7;
export const MIN_TIME_ZOOM = RANGES.view.pxPerBeat.min;
export const MAX_TIME_ZOOM = RANGES.view.pxPerBeat.max;

export const view = {
  pxPerBeat: 24,
  scrollX: 0,
  scrollY: 0,
  clipPanView: false,
  // drawing: what the next frame must show beyond the arrangement itself
  dirty: true,
  dropGhost: null,
  hover: null,
  hoverClipId: null,
  resizeHover: -1,
  trackMoveLine: null,
  drag: null,
  // navigation
  followPlayhead: true,
  // where Stop leaves the cursor: "return" to where playing started, or "stay"
  stopMode: 'return',
  viewHistory: [],
  lastViewRemembered: 0,
  viewGroup: '',
  syncing: false,
  wheelHeightPending: 1,
};

export function redraw() {
  view.dirty = true;
}
