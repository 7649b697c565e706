// The automation line a track shows across its lane: where it lies, how it is drawn over the
// clips, and what of it lies under the mouse.
import { state } from '../arrange/model.js';
import { autoPoints, envDenorm, envNorm, envValueAt, ENV_PARAMS } from '../audio/automation.js';
import { beatToX, rowAt, rowY, trackH, xToBeat } from './geometry.js';

const SAMPLE_PX = 2;
const POINT_R = 5;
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

function drawLine(ctx, track, param, lane, W) {
  const { color } = ENV_PARAMS[param];
  const points = autoPoints(track, param);
  ctx.strokeStyle = color;
  ctx.lineWidth = 2;
  ctx.setLineDash(points.length ? [] : [6, 4]);
  ctx.beginPath();
  for (let x = 0; x <= W; x += SAMPLE_PX) {
    const y = envYOf(lane, param, envValueAt(track, param, xToBeat(x)));
    if (x === 0) ctx.moveTo(x, y);
    else ctx.lineTo(x, y);
  }
  ctx.stroke();
  ctx.setLineDash([]);
  const lastBeat = xToBeat(W + POINT_GRAB_PX);
  ctx.fillStyle = color;
  ctx.strokeStyle = '#0d0f13';
  ctx.lineWidth = 1.5;
  for (let k = firstAtOrAfter(points, xToBeat(-POINT_GRAB_PX)); k < points.length && points[k].beat <= lastBeat; k++) {
    ctx.beginPath();
    ctx.arc(beatToX(points[k].beat), envYOf(lane, param, points[k].v), POINT_R, 0, 2 * Math.PI);
    ctx.fill();
    ctx.stroke();
  }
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
