// Drags on a clip's fades, its gain or pan line, and the points of those lines.
import { fmtPan } from '../ui/levels.js';
import { clipPanAt, ptsValueAt } from '../arrange/envelopes.js';
import { GAIN_MAX, yToGain, yToPan } from '../arrange/lines.js';
import { clamp } from '../arrange/numbers.js';
import { snap } from '../arrange/snapping.js';
import { clipLenBeats } from '../arrange/source-timing.js';
import { rowY, trackH, trackIndex, xToBeat } from '../ui/geometry.js';
import { showGainTip, showTip } from './gain-tip.js';

const SILENT_GAIN = 0.01;
const MIN_GAIN = 0.001;

const panText = (v) => `Pan: ${fmtPan(v)}`;

function laneOf(clip) {
  const row = trackIndex(clip.trackId);
  return { top: rowY(row), h: trackH(row) };
}

export function prepareLine(drag) {
  const { clip, type } = drag;
  drag.origPts = { gainPts: clip.gainPts, panPts: clip.panPts };
  const r = drag.pressBeat - clip.startBeat;
  if (type === 'gain') drag.lineVal = ptsValueAt(clip.gainPts, r, 1);
  if (type === 'pan') drag.panBase = clipPanAt(clip, drag.pressBeat);
  if (type !== 'gainpt' && type !== 'panpt') return;
  drag.key = type === 'gainpt' ? 'gainPts' : 'panPts';
  const pts = clip[drag.key];
  const index = pts.indexOf(drag.pt);
  // Points of a silent clip carry its gain, so that dragging one still means something.
  const scale = type === 'gainpt' && clip.gain < SILENT_GAIN ? clip.gain : 1;
  if (scale !== 1) clip.gain = 1;
  clip[drag.key] = pts.map((p) => ({ r: p.r, v: p.v * scale }));
  drag.pt = clip[drag.key][index];
}

export function stepFade(drag, x) {
  const { clip } = drag;
  const len = clipLenBeats(clip);
  const beat = xToBeat(x);
  if (drag.type === 'fadein') clip.fadeIn = clamp(beat - clip.startBeat, 0, len - (clip.fadeOut || 0));
  else clip.fadeOut = clamp(clip.startBeat + len - beat, 0, len - (clip.fadeIn || 0));
}

export function stepGain(drag, y, e) {
  const lane = laneOf(drag.clip);
  const g = yToGain(lane.top, y, lane.h);
  showGainTip(e, g);
  drag.clip.gain = Math.min(GAIN_MAX, Math.max(MIN_GAIN, g / drag.lineVal));
}

export function stepPan(drag, y, e) {
  const lane = laneOf(drag.clip);
  const v = yToPan(lane.top, y, lane.h);
  showTip(e, panText(v));
  const pts = drag.origPts.panPts;
  if (pts?.length) drag.clip.panPts = pts.map((p) => ({ r: p.r, v: clamp(p.v + v - drag.panBase, -1, 1) }));
  else drag.clip.pan = v;
}

export function stepPoint(drag, x, y, e, noSnap) {
  const { clip, pt } = drag;
  const pts = clip[drag.key];
  const i = pts.indexOf(pt);
  const lo = i > 0 ? pts[i - 1].r : 0;
  const hi = i < pts.length - 1 ? pts[i + 1].r : clipLenBeats(clip);
  pt.r = clamp(snap(xToBeat(x), noSnap) - clip.startBeat, lo, hi);
  const lane = laneOf(clip);
  if (drag.key === 'gainPts') {
    const g = yToGain(lane.top, y, lane.h);
    pt.v = g / clip.gain;
    showGainTip(e, g);
  } else {
    pt.v = yToPan(lane.top, y, lane.h);
    showTip(e, panText(pt.v));
  }
}
