// The range scrollbar under the timeline: its thumb is the visible part of the song. Dragging the
// centre scrolls, dragging an edge zooms, a press beside the thumb pages.
import { state } from '../arrange/model.js';
import { view, redraw } from '../ui/view.js';
import { $ } from '../ui/dom.js';
import { followDrag } from '../ui/drag.js';
import { xToBeat } from '../ui/geometry.js';
import { gridSize } from '../arrange/snapping.js';
import { browseTimeline, fitWholeSong, setVisibleBeatRange } from './scroll-zoom.js';
import { updateScrollExtent } from './scroll-extent.js';
import { timelineWidth } from './content-extent.js';
import { rememberView } from './view-history.js';
import { stopFollowWhilePlaying } from './follow.js';
import { visibleWidth } from '../ui/viewport.js';

const PAGE = 0.8;
const MIN_RANGE_BEATS = 0.01;

const minRange = () => Math.max(visibleWidth() / 600, MIN_RANGE_BEATS);

function startRangeDrag(e) {
  if (e.button !== 0) return;
  e.preventDefault();
  rememberView();
  stopFollowWhilePlaying();
  const bar = $('#hRange');
  const barWidth = bar.clientWidth;
  const thumbBox = $('#hRangeThumb').getBoundingClientRect();
  const a = xToBeat(0);
  const b = xToBeat(visibleWidth());
  const contentBeats = timelineWidth() / view.pxPerBeat;
  const part = e.target.id;
  if (!['rangePan', 'rangeLeft', 'rangeRight'].includes(part)) {
    browseTimeline((e.clientX < thumbBox.left ? -PAGE : PAGE) * visibleWidth());
    return;
  }
  const move = (m) => {
    const dx = m.clientX - e.clientX;
    if (part === 'rangePan') {
      const room = contentBeats - (b - a);
      const start = Math.min(Math.max(0, a + (dx / Math.max(1, barWidth - thumbBox.width)) * room), Math.max(0, room));
      view.scrollX = start * view.pxPerBeat;
      updateScrollExtent();
      redraw();
    } else if (part === 'rangeLeft') {
      setVisibleBeatRange(Math.max(0, Math.min(b - minRange(), a + (dx / barWidth) * contentBeats)), b);
    } else {
      setVisibleBeatRange(a, Math.max(a + minRange(), b + (dx / barWidth) * contentBeats));
    }
  };
  followDrag(move);
}

function rangeKey(e) {
  const part = e.currentTarget.id;
  const a = xToBeat(0);
  const b = xToBeat(visibleWidth());
  const step = (gridSize() || 0.25) * (e.ctrlKey ? state.beatsPerBar : 1);
  let by = 0;
  if (e.key === 'ArrowLeft') by = -step;
  else if (e.key === 'ArrowRight') by = step;
  else if (part === 'rangePan' && (e.key === 'Home' || e.key === 'End')) {
    e.preventDefault();
    e.stopPropagation();
    browseTimeline(e.key === 'Home' ? -view.scrollX : timelineWidth());
    return;
  } else return;
  e.preventDefault();
  e.stopPropagation();
  if (part === 'rangePan') browseTimeline(by * view.pxPerBeat);
  else if (part === 'rangeLeft') setVisibleBeatRange(Math.max(0, Math.min(b - MIN_RANGE_BEATS, a + by)), b);
  else setVisibleBeatRange(a, Math.max(a + MIN_RANGE_BEATS, b + by));
}

export function installRangeScrollbar() {
  const bar = $('#hRange');
  bar.addEventListener('mousedown', startRangeDrag);
  bar.addEventListener('dblclick', () => fitWholeSong());
  for (const id of ['rangeLeft', 'rangePan', 'rangeRight']) $('#' + id).addEventListener('keydown', rangeKey);
}
