// The range bar under the timeline shows the visible part of the whole as its thumb.
import { view } from '../ui/view.js';
import { $ } from '../ui/dom.js';
import { xToBeat } from '../ui/geometry.js';
import { beatToSec } from '../arrange/tempo-map.js';
import { fmtTime } from '../arrange/format.js';
import { timelineWidth } from './content-extent.js';
import { visibleWidth } from '../ui/viewport.js';

const MIN_THUMB_PX = 32;

// Thumb left and width in bar pixels.
export function rangeThumb(barWidth, visible, content, scrollX) {
  const width = Math.min(barWidth, Math.max(MIN_THUMB_PX, (barWidth * visible) / content));
  const left = content <= visible ? 0 : (scrollX / (content - visible)) * (barWidth - width);
  return { left, width };
}

export function updateRangeScrollbar() {
  const bar = $('#hRange');
  const thumb = $('#hRangeThumb');
  if (!bar || !thumb) return;
  const visible = visibleWidth();
  const content = timelineWidth();
  const { left, width } = rangeThumb(bar.clientWidth, visible, content, view.scrollX);
  thumb.style.left = `${left}px`;
  thumb.style.width = `${width}px`;
  const pan = $('#rangePan');
  pan.setAttribute('aria-valuemin', '0');
  pan.setAttribute('aria-valuemax', String(Math.round(content - visible)));
  pan.setAttribute('aria-valuenow', String(Math.round(view.scrollX)));
  pan.setAttribute('aria-valuetext', `${fmtTime(beatToSec(xToBeat(0)))} to ${fmtTime(beatToSec(xToBeat(visible)))}`);
}
