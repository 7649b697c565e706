// The automation line a track shows across its lane: where it lies, how it is drawn over the
// clips, and what of it lies under the mouse.
import { state } from '../arrange/model.js';
import { autoPoints, envDenorm, envNorm, envValueAt, ENV_PARAMS } from '../audio/automation.js';
import { beatToX, rowAt, rowY, trackH, xToBeat } from '../ui/geometry.js';

const SAMPLE_PX = 2;
const MIN_SPAN_BEATS = 1e-9;
const POINT_R = 5;
// Two ringed points closer than this overlap.
const POINT_SPAN_PX = 2 * POINT_R + 2;
const POINT_GRAB_PX = 8;
const LINE_GRAB_PX = 6;
export const ENV_CAPTION_FONT = '600 11px Segoe UI';

export const shownParam = (track) => (track && Object.hasOwn(ENV_PARAMS, track.envShow ?? '') ? track.envShow : null);

export function envLane(i) {
  return { top: rowY(i) + 8, height: Math.max(10, trackH(i) - 18) };
}

export function envYOf(lane, param, v) {
  return lane.top + (1 - envNorm(param, v)) * lane.height;
}

export function envVOfY(lane, param, y) {
  return envDenorm(param, 1 - (y - lane.top) / lane.height);
}

// Points are sorted by beat, so the ones on screen are found by bisection.
function firstAtOrAfter(points, beat) {
  let lo = 0;
  let hi = points.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (points[mid].beat < beat) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// The line's values at rising beats from `from` on, as envValueAt gives them, found by walking
// the points once instead of searching them for every sample.
export function lineSampler(track, param, from) {
  const pts = autoPoints(track, param);
  if (!pts.length) {
    const v = envValueAt(track, param, from);
    return () => v;
  }
  let k = Math.max(0, firstAtOrAfter(pts, from) - 1);
  return (b) => {
    if (b <= pts[0].beat) return pts[0].v;
    while (k < pts.length - 1 && pts[k + 1].beat <= b) k++;
    if (k === pts.length - 1) return pts[k].v;
    const p = pts[k];
    const q = pts[k + 1];
    return p.v + ((q.v - p.v) * (b - p.beat)) / Math.max(MIN_SPAN_BEATS, q.beat - p.beat);
  };
}

function drawLine(ctx, track, param, lane, W) {
  const { color } = ENV_PARAMS[param];
  const points = autoPoints(track, param);
  ctx.strokeStyle = color;
  ctx.lineWidth = 2;
  ctx.setLineDash(points.length ? [] : [6, 4]);
  ctx.beginPath();
  const valueAt = lineSampler(track, param, xToBeat(0));
  for (let x = 0; x <= W; x += SAMPLE_PX) {
    const y = envYOf(lane, param, valueAt(xToBeat(x)));
    if (x === 0) ctx.moveTo(x, y);
    else ctx.lineTo(x, y);
  }
  ctx.stroke();
  ctx.setLineDash([]);
  drawPoints(ctx, points, param, lane, W, color);
}

// Each point is filled and then ringed, in order, so that a later point covers an earlier
// one. Points that touch no earlier one of their run share one path; a point on the same pixel
// as the one before looks the same and is drawn once.
function drawPoints(ctx, points, param, lane, W, color) {
  const lastBeat = xToBeat(W + POINT_GRAB_PX);
  ctx.fillStyle = color;
  ctx.strokeStyle = '#0d0f13';
  ctx.lineWidth = 1.5;
  let prevX = -Infinity;
  let prevY = NaN;
  ctx.beginPath();
  for (let k = firstAtOrAfter(points, xToBeat(-POINT_GRAB_PX)); k < points.length && points[k].beat <= lastBeat; k++) {
    const x = Math.round(beatToX(points[k].beat));
    const y = Math.round(envYOf(lane, param, points[k].v));
    if (x === prevX && y === prevY) continue;
    if (x - prevX < POINT_SPAN_PX) {
      ctx.fill();
      ctx.stroke();
      ctx.beginPath();
    }
    ctx.moveTo(x + POINT_R, y);
    ctx.arc(x, y, POINT_R, 0, 2 * Math.PI);
    prevX = x;
    prevY = y;
  }
  ctx.fill();
  ctx.stroke();
}

export function drawEnvelopes(ctx, W, H) {
  state.tracks.forEach((track, i) => {
    const param = shownParam(track);
    if (!param) return;
    const top = rowY(i);
    const h = trackH(i);
    if (top > H || top + h < 0) return;
    ctx.save();
    ctx.fillStyle = 'rgba(8,10,14,0.35)';
    ctx.fillRect(0, top, W, h);
    drawLine(ctx, track, param, envLane(i), W);
    ctx.font = ENV_CAPTION_FONT;
    ctx.fillStyle = ENV_PARAMS[param].color;
    ctx.fillText(`∿ ${ENV_PARAMS[param].label}`, 8, top + h - 7);
    ctx.restore();
  });
}

export function envHit(x, y) {
  const i = rowAt(y);
  const t = state.tracks[i];
  const param = shownParam(t);
  if (!param) return null;
  const lane = envLane(i);
  const points = autoPoints(t, param);
  for (let k = firstAtOrAfter(points, xToBeat(x - POINT_GRAB_PX)); k < points.length; k++) {
    const px = beatToX(points[k].beat);
    if (px > x + POINT_GRAB_PX) break;
    if (Math.hypot(px - x, envYOf(lane, param, points[k].v) - y) <= POINT_GRAB_PX) return { t, i, param, point: points[k] };
  }
  if (Math.abs(envYOf(lane, param, envValueAt(t, param, xToBeat(x))) - y) <= LINE_GRAB_PX) return { t, i, param, point: null };
  return null;
}
