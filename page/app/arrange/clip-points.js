// Points of a clip's gain and pan lines, added and removed. The arrays are always replaced, never
// changed in place, because copies of a clip may share them.
import { afterEdit } from './edit.js';
import { clipPanAt, ptsValueAt } from './envelopes.js';
import { selectedClips } from './groups.js';
import { clamp } from './numbers.js';
import { clipLenBeats } from './source-timing.js';
import { pushUndo } from './undo.js';

const SAME_R = 1e-6;

export function addClipPoint(clip, key, beat) {
  const r = clamp(beat - clip.startBeat, 0, clipLenBeats(clip));
  pushUndo();
  const v = key === 'panPts' ? clipPanAt(clip, clip.startBeat + r) : ptsValueAt(clip.gainPts, r, 1);
  const kept = (clip[key] || []).filter((p) => Math.abs(p.r - r) > SAME_R);
  clip[key] = [...kept, { r, v }].sort((a, b) => a.r - b.r);
  if (key === 'panPts') clip.pan = 0;
  afterEdit();
}

export function removeClipPoint(clip, key, point) {
  const pts = clip[key] || [];
  let index = pts.indexOf(point);
  if (index < 0) index = pts.findIndex((p) => p.r === point.r && p.v === point.v);
  if (index < 0) return;
  pushUndo();
  const rest = pts.filter((_, i) => i !== index);
  if (rest.length) clip[key] = rest;
  else {
    delete clip[key];
    if (key === 'panPts') clip.pan = pts[index].v;
  }
  afterEdit();
}

export function clearClipPoints(key) {
  const clips = selectedClips();
  if (!clips.length) return;
  pushUndo();
  for (const c of clips) {
    delete c[key];
    if (key === 'panPts') c.pan = 0;
  }
  afterEdit();
}
