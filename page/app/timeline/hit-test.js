// What lies under the mouse on the timeline: a clip and the zone of it that a press would grab.
import { CLIP_HEAD, state } from '../arrange/model.js';
import { clipEnvelope, clipGainAt, clipPanAt } from '../arrange/envelopes.js';
import { gainLineY, panLineY } from '../arrange/lines.js';
import { clipEnd } from '../arrange/source-timing.js';
import { EDGE_PX, view } from '../ui/view.js';
import { beatToX, rowAt, rowY, trackH, xToBeat } from '../ui/geometry.js';
import { timelineCanvas } from '../ui/viewport.js';

const SPARE_PX = 1;
const FADE_GRAB_PX = 8;
const MIN_FADE_CLIP_PX = 16;
const POINT_GRAB_PX = 7;
const LINE_GRAB_PX = 4;

export function localPos(e, el = timelineCanvas()) {
  const box = el.getBoundingClientRect();
  return { x: e.clientX - box.left, y: e.clientY - box.top };
}

// The y of the shown line (pan or gain) at a beat, and of one of its points.
function lineY(clip, beat, rowTop, laneH) {
  return view.clipPanView ? panLineY(rowTop, clipPanAt(clip, beat), laneH) : gainLineY(rowTop, clipGainAt(clip, beat), laneH);
}

function pointY(clip, p, rowTop, laneH) {
  return view.clipPanView ? panLineY(rowTop, p.v, laneH) : gainLineY(rowTop, clip.gain * p.v, laneH);
}

function fadeZone(clip, x, x0, x1) {
  const env = clipEnvelope(clip);
  const fiX = x0 + env.fi * view.pxPerBeat;
  const foX = x1 - env.fo * view.pxPerBeat;
  const dIn = Math.abs(x - fiX);
  const dOut = Math.abs(x - foX);
  if (Math.min(dIn, dOut) > FADE_GRAB_PX) return null;
  return dIn <= dOut ? 'fadein' : 'fadeout';
}

function zoneOf(clip, x, y, x0, x1, row) {
  const rowTop = rowY(row);
  const laneH = trackH(row);
  const top = rowTop + 3;
  const beat = xToBeat(x);
  const pan = view.clipPanView;
  if (y <= top + CLIP_HEAD) {
    const fade = x1 - x0 > MIN_FADE_CLIP_PX ? fadeZone(clip, x, x0, x1) : null;
    if (fade) return { zone: fade, pt: null };
  } else {
    for (const p of (pan ? clip.panPts : clip.gainPts) || []) {
      const px = beatToX(clip.startBeat + p.r);
      if (px < x0 - SPARE_PX || px > x1 + SPARE_PX) continue;
      if (Math.hypot(px - x, pointY(clip, p, rowTop, laneH) - y) <= POINT_GRAB_PX) return { zone: pan ? 'panpt' : 'gainpt', pt: p };
    }
    const awayFromEnds = x - x0 > EDGE_PX && x1 - x > EDGE_PX;
    if (awayFromEnds && Math.abs(y - lineY(clip, beat, rowTop, laneH)) <= LINE_GRAB_PX) return { zone: pan ? 'pan' : 'gain', pt: null };
  }
  if (x1 - x0 > 3 * EDGE_PX) {
    if (Math.abs(x - x0) <= EDGE_PX) return { zone: 'left', pt: null };
    if (Math.abs(x - x1) <= EDGE_PX) return { zone: 'right', pt: null };
  }
  return { zone: 'body', pt: null };
}

// The clip drawn on top (later in the list) wins.
export function hitTest(x, y) {
  const row = rowAt(y);
  const track = state.tracks[row];
  if (!track) return null;
  for (let i = state.clips.length - 1; i >= 0; i--) {
    const clip = state.clips[i];
    if (clip.trackId !== track.id) continue;
    const x0 = beatToX(clip.startBeat);
    const x1 = beatToX(clipEnd(clip));
    if (x < x0 - SPARE_PX || x > x1 + SPARE_PX) continue;
    return { clip, ...zoneOf(clip, x, y, x0, x1, row), beat: xToBeat(x) };
  }
  return null;
}
