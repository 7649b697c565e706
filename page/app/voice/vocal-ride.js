// The vocal rider: keeps the selected vocal clips at a steady level by writing their gain lines
// (quiet passages up, loud ones down, by at most the chosen range, with slow moves).
import { afterEdit } from '../arrange/edit.js';
import { selectedClips } from '../arrange/groups.js';
import { editor } from '../arrange/model.js';
import { clipBeatAt } from '../arrange/source-timing.js';
import { pushUndo } from '../arrange/undo.js';
import { toast } from '../ui/feedback.js';
import { ensureDecoded } from '../library/decoding.js';

const WINDOW_SECONDS = 0.05;
const ACTIVE_RANGE_DB = 35; // below the loudest window: the gaps between phrases
const SMOOTH_WINDOWS = 6; // on each side: about 0.6 s
const POINT_EVERY = 5; // windows: a point every 0.25 s
const TOLERANCE_DB = 0.5;
const FEWEST_ACTIVE = 4;

// The sum of (left + right)² from start to stop, four independent sums so the loop never waits.
function sumOfSquares(left, right, start, stop) {
  let a = 0;
  let b = 0;
  let c = 0;
  let d = 0;
  let i = start;
  for (; i + 3 < stop; i += 4) {
    const m0 = left[i] + right[i];
    const m1 = left[i + 1] + right[i + 1];
    const m2 = left[i + 2] + right[i + 2];
    const m3 = left[i + 3] + right[i + 3];
    a += m0 * m0;
    b += m1 * m1;
    c += m2 * m2;
    d += m3 * m3;
  }
  for (; i < stop; i++) a += (left[i] + right[i]) ** 2;
  return a + b + c + d;
}

// The level in dB of every 0.05 s window of the file from `from` to `to` seconds, of the mono
// mix of the first two channels.
export function windowLevels(buffer, from, to) {
  const rate = buffer.sampleRate;
  const left = buffer.getChannelData(0);
  const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
  const end = Math.min(to, buffer.length / rate);
  const count = Math.max(0, Math.floor((end - from) / WINDOW_SECONDS + 1e-9));
  const size = Math.round(rate * WINDOW_SECONDS);
  const levels = new Float64Array(count);
  for (let w = 0; w < count; w++) {
    const start = Math.round((from + w * WINDOW_SECONDS) * rate);
    const stop = Math.min(start + size, buffer.length);
    levels[w] = 10 * Math.log10((0.25 * sumOfSquares(left, right, start, stop)) / Math.max(1, stop - start) + 1e-12);
  }
  return levels;
}

// The smoothed correction in dB of every window, or null with fewer than 4 active windows.
export function rideCorrections(levels, range) {
  let loudest = -Infinity;
  for (const level of levels) loudest = Math.max(loudest, level);
  const active = (level) => level > loudest - ACTIVE_RANGE_DB;
  const sorted = Array.from(levels).filter(active).sort((a, b) => a - b);
  if (sorted.length < FEWEST_ACTIVE) return null;
  const target = sorted[Math.floor(sorted.length / 2)];
  const wanted = levels.map((level) => (active(level) ? Math.max(-range, Math.min(range, target - level)) : 0));
  const sums = new Float64Array(wanted.length + 1);
  wanted.forEach((v, i) => (sums[i + 1] = sums[i] + v));
  return wanted.map((_, i) => {
    const a = Math.max(0, i - SMOOTH_WINDOWS);
    const b = Math.min(wanted.length, i + SMOOTH_WINDOWS + 1);
    return (sums[b] - sums[a]) / (b - a);
  });
}

// Ramer–Douglas–Peucker on {t, db}: the first and last points, and between two kept points the
// one farthest from the straight line between them when it is more than the tolerance away.
export function simplifyPoints(points, tolerance = TOLERANCE_DB) {
  if (points.length <= 2) return points.slice();
  const keep = new Uint8Array(points.length);
  keep[0] = keep[points.length - 1] = 1;
  const spans = [[0, points.length - 1]];
  while (spans.length) {
    const [a, b] = spans.pop();
    const pa = points[a];
    const pb = points[b];
    let farthest = -1;
    let distance = tolerance;
    for (let i = a + 1; i < b; i++) {
      const along = (points[i].t - pa.t) / (pb.t - pa.t);
      const away = Math.abs(points[i].db - (pa.db + along * (pb.db - pa.db)));
      if (away > distance) [farthest, distance] = [i, away];
    }
    if (farthest < 0) continue;
    keep[farthest] = 1;
    spans.push([a, farthest], [farthest, b]);
  }
  return points.filter((_, i) => keep[i]);
}

// The rider's points {t: seconds in the file, db} for one clip, or null when it is skipped.
export function ridePoints(buffer, offset, length, range) {
  const corrections = rideCorrections(windowLevels(buffer, offset, offset + length), range);
  if (!corrections) return null;
  const points = [];
  for (let i = 0; i < corrections.length; i += POINT_EVERY) {
    points.push({ t: offset + i * WINDOW_SECONDS, db: corrections[i] });
  }
  return simplifyPoints(points);
}

export async function vocalRide(range) {
  const clips = selectedClips();
  if (!clips.length) {
    toast('Select the vocal clip(s) to ride');
    return;
  }
  pushUndo();
  let written = 0;
  for (const clip of clips) {
    if (range <= 0) {
      delete clip.gainPts;
      continue;
    }
    let buffer;
    try {
      buffer = await ensureDecoded(editor.sources.get(clip.sourceId));
    } catch {
      continue;
    }
    const points = buffer ? ridePoints(buffer, clip.offset, clip.length, range) : null;
    if (!points) continue;
    clip.gainPts = points.map((p) => ({ r: Math.max(0, clipBeatAt(clip, p.t) - clip.startBeat), v: 10 ** (p.db / 20) }));
    written += points.length;
  }
  afterEdit();
  toast(range <= 0
    ? 'Rider removed — the gain line is flat again'
    : `Vocal rider: ${written} gain points written (up to ±${range} dB). Edit them like any gain points.`);
}
