// The navigation toolbar under the timeline shows the view's state: zoom, what can be fitted,
// track heights, the selection and the visible time.
import { editor, MAX_TRACK_H, MIN_TRACK_H, state, TRACK_H } from '../arrange/model.js';
import { MAX_TIME_ZOOM, MIN_TIME_ZOOM, view } from '../ui/view.js';
import { $ } from '../ui/dom.js';
import { xToBeat } from '../ui/geometry.js';
import { beatToSec } from '../arrange/tempo-map.js';
import { fmtTime } from '../arrange/format.js';
import { updateRangeScrollbar } from './range-thumb.js';
import { visibleWidth } from '../ui/viewport.js';

const LOG_RANGE = Math.log(MAX_TIME_ZOOM / MIN_TIME_ZOOM);

export const sliderToZoom = (v) => MIN_TIME_ZOOM * (MAX_TIME_ZOOM / MIN_TIME_ZOOM) ** (v / 1000);
export const zoomToSlider = (ppb) => Math.round((1000 * Math.log(ppb / MIN_TIME_ZOOM)) / LOG_RANGE);

export function zoomPercentText(ppb) {
  const pct = (ppb / 24) * 100;
  return pct < 10 ? `${pct.toFixed(1)}%` : `${Math.round(pct)}%`;
}

export function trackHeightText(tracks) {
  if (!tracks.length) return '—';
  const h = tracks[0].height || TRACK_H;
  return tracks.every((t) => (t.height || TRACK_H) === h) ? `${h} px` : 'Mixed';
}

function set(id, apply) {
  const el = $('#' + id);
  if (el) apply(el);
}

const setText = (id, text) => set(id, (el) => el.textContent !== text && (el.textContent = text));
const setDisabled = (id, off) => set(id, (el) => (el.disabled = off));

export function updateNavigation() {
  const tracks = state.tracks;
  const heights = tracks.map((t) => t.height || TRACK_H);
  const sel = editor.timeSelection;
  setText('zoomValue', zoomPercentText(view.pxPerBeat));
  set('timeZoom', (el) => document.activeElement !== el && (el.value = String(zoomToSlider(view.pxPerBeat))));
  setDisabled('fitSelection', editor.selection.size === 0 && !(sel.end > sel.start));
  setDisabled('fitLoop', !(editor.loop.end > editor.loop.start));
  setDisabled('backView', view.viewHistory.length === 0);
  const allMin = !tracks.length || heights.every((h) => h <= MIN_TRACK_H);
  const allMax = !tracks.length || heights.every((h) => h >= MAX_TRACK_H);
  for (const id of ['tracksSmaller', 'vZoomOut']) setDisabled(id, allMin);
  for (const id of ['tracksLarger', 'vZoomIn']) setDisabled(id, allMax);
  setDisabled('fitTracks', !tracks.length);
  setText('trackHeightValue', trackHeightText(tracks));
  setText('timeSelectionStatus', sel.end > sel.start ? `Selection ${fmtTime(beatToSec(sel.start))} – ${fmtTime(beatToSec(sel.end))}` : '');
  setText('visibleTime', `${fmtTime(beatToSec(xToBeat(0)), false)} – ${fmtTime(beatToSec(xToBeat(visibleWidth())), false)}`);
  const expanded = document.body.classList.contains('timeline-expanded');
  set('timelineFocus', (el) => {
    el.textContent = expanded ? 'Restore library' : 'Expand timeline';
    el.classList.toggle('on', expanded);
    el.setAttribute('aria-pressed', String(expanded));
  });
  set('navFollow', (el) => (el.checked = view.followPlayhead));
  updateRangeScrollbar();
}
