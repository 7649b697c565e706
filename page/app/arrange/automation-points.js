// The points of a track's automation lines: added, moved between their neighbours, removed.
// A parameter whose list empties loses its entry, so the line follows the track's setting again.
import { afterEdit } from './edit.js';
import { pushUndo } from './undo.js';

// A dragged point stays this far from its neighbours, so the order of points never changes.
export const ENV_MIN_GAP = 1 / 64;

export function envList(track, param) {
  track.env ??= {};
  track.env[param] ??= [];
  return track.env[param];
}

export function addEnvPoint(track, param, beat, v) {
  const list = envList(track, param);
  const point = { beat: Math.max(0, beat), v };
  list.push(point);
  list.sort((a, b) => a.beat - b.beat);
  return point;
}

// The first point may reach beat 0; the last has no limit after it.
export function envPointBeat(list, point, beat) {
  const i = list.indexOf(point);
  const lo = i > 0 ? list[i - 1].beat + ENV_MIN_GAP : 0;
  const hi = i >= 0 && i < list.length - 1 ? list[i + 1].beat - ENV_MIN_GAP : Infinity;
  return Math.min(hi, Math.max(lo, beat));
}

export function removeEnvPoint(track, param, point) {
  const list = track.env?.[param];
  if (!list) return;
  const i = list.indexOf(point);
  if (i >= 0) list.splice(i, 1);
  if (!list.length) delete track.env[param];
}

export function deleteEnvPoint(hit) {
  pushUndo();
  removeEnvPoint(hit.t, hit.param, hit.point);
  afterEdit();
}

export function clearEnvLine(track, param) {
  pushUndo();
  if (track.env) delete track.env[param];
  afterEdit();
}
