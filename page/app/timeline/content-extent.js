// How far the timeline reaches, in pixels at the current zoom.
import { editor, state } from '../arrange/model.js';
import { view } from '../ui/view.js';
import { contentEnd, trackTop } from '../ui/geometry.js';
import { visibleWidth } from '../ui/viewport.js';

const MARGIN_BARS = 8;

// In pixels at the current zoom: everything placed on the timeline plus room to work after it.
export function timelineWidth() {
  let end = Math.max(0, contentEnd(), editor.playhead);
  if (editor.loop.on) end = Math.max(end, editor.loop.end);
  for (const m of state.markers) end = Math.max(end, m.beat);
  for (const t of state.tempos) end = Math.max(end, t.beat);
  for (const r of state.regions) end = Math.max(end, r.endBeat);
  return Math.max(visibleWidth(), (end + MARGIN_BARS * state.beatsPerBar) * view.pxPerBeat);
}

export function contentHeight() {
  return trackTop(state.tracks.length) + 24;
}

export const maxScrollX = () => Math.max(0, timelineWidth() - visibleWidth());
