// The ruler above the lanes: the three flag rows, then bars and beats over minutes and seconds.
import { editor, state } from '../arrange/model.js';
import { beatToX, xToBeat } from '../ui/geometry.js';
import { tempoSegs } from '../arrange/tempo-map.js';
import { crisp, hexA, sizeCanvas } from '../ui/canvas.js';
import { barLabelStep, gridLines, timeLabel, timeTicks } from './grid.js';
import { FLAG_FONT, FLAGS_H, flagBoxes, ROW_H } from './flags.js';
import { projectCursorBeat } from './cursor.js';
import { rulerCanvas } from '../ui/viewport.js';

const KIND_COLORS = { marker: '#e8913a', tempo0: '#9b6cf0', tempo: '#9b6cf0', region: '#4fe0d0' };
function rowHint(ctx, text, row) {
  ctx.font = '9px Segoe UI';
  ctx.fillStyle = '#5c6474';
  ctx.textBaseline = 'middle';
  ctx.fillText(text, 6, row * ROW_H + ROW_H / 2);
  ctx.textBaseline = 'alphabetic';
}

function drawRamps(ctx, W) {
  ctx.fillStyle = 'rgba(155,108,240,0.28)';
  for (const seg of tempoSegs()) {
    if (!seg.ramp) continue;
    const xs = beatToX(seg.beat);
    const xe = beatToX(seg.beat + seg.len);
    if (xe < 0 || xs > W) continue;
    const up = seg.bpm1 > seg.bpm;
    ctx.beginPath();
    ctx.moveTo(xs, 30);
    ctx.lineTo(xe, 30);
    ctx.lineTo(xe, up ? 18 : 28);
    ctx.lineTo(xs, up ? 28 : 18);
    ctx.closePath();
    ctx.fill();
  }
}

export function drawFlagRows(ctx, W) {
  ctx.fillStyle = '#191c22';
  ctx.fillRect(0, 0, W, FLAGS_H);
  ctx.fillStyle = '#2a2f3a';
  for (const y of [16, 32, 47]) ctx.fillRect(0, y, W, 1);
  if (!state.markers.length) rowHint(ctx, 'Markers — M adds one at the cursor', 0);
  if (!state.regions.length) rowHint(ctx, 'Regions — select a range, then press R', 2);
  drawRamps(ctx, W);
  ctx.font = FLAG_FONT;
  ctx.textBaseline = 'middle';
  for (const box of flagBoxes()) {
    if (box.x1 < 0 || box.x0 > W) continue;
    const color = KIND_COLORS[box.kind];
    ctx.fillStyle = color;
    ctx.fillRect(Math.round(box.x0), box.y0 + 1, 2, ROW_H - 2);
    ctx.fillStyle = hexA(color, box.kind === 'region' ? 0.65 : 0.85);
    ctx.fillRect(box.x0 + 2, box.y0 + 2, box.x1 - box.x0 - 2, ROW_H - 4);
    ctx.save();
    ctx.beginPath();
    ctx.rect(box.x0 + 2, box.y0 + 2, box.x1 - box.x0 - 2, ROW_H - 4);
    ctx.clip();
    ctx.fillStyle = '#10121a';
    ctx.fillText(box.label, box.x0 + 6, box.y0 + ROW_H / 2);
    ctx.restore();
  }
  ctx.textBaseline = 'alphabetic';
}

function drawBars(ctx, W, mid) {
  const bar = state.beatsPerBar;
  const { beats } = gridLines(W, 8);
  const bars = new Path2D();
  const others = new Path2D();
  for (const beat of beats) {
    const isBar = beat % bar === 0;
    const len = isBar ? 12 : beat % 1 === 0 ? 7 : 4;
    (isBar ? bars : others).rect(Math.round(beatToX(beat)), mid - len, 1, len);
  }
  ctx.fillStyle = '#8b93a5';
  ctx.fill(bars);
  ctx.fillStyle = '#4a5160';
  ctx.fill(others);
  const step = barLabelStep();
  ctx.font = '11px Segoe UI';
  ctx.fillStyle = '#c5cbd8';
  for (let k = Math.max(0, Math.floor(xToBeat(0) / (bar * step))); ; k++) {
    const x = beatToX(k * step * bar);
    if (x > W) break;
    ctx.fillText(String(k * step + 1), x + 3, mid - 4);
  }
}

function drawTimes(ctx, W, mid, H) {
  ctx.fillStyle = '#15171c';
  ctx.fillRect(0, mid, W, H - mid);
  ctx.fillStyle = '#2f3440';
  ctx.fillRect(0, mid, W, 1);
  const { major, ticks } = timeTicks(W);
  ctx.font = '10px Consolas, monospace';
  for (const tick of ticks) {
    const x = Math.round(tick.x);
    ctx.fillStyle = tick.major ? '#8b93a5' : '#3d4352';
    ctx.fillRect(x, mid, 1, tick.major ? 7 : 4);
    if (!tick.major) continue;
    ctx.fillStyle = '#9aa3b5';
    ctx.fillText(timeLabel(tick.s, major), tick.x + 3, H - 4);
  }
}

export function drawRuler(canvas = rulerCanvas(), ctx = canvas.getContext('2d')) {
  const [W, height] = sizeCanvas(canvas, ctx);
  ctx.fillStyle = '#1d2027';
  ctx.fillRect(0, 0, W, height);
  drawFlagRows(ctx, W);
  ctx.save();
  ctx.translate(0, FLAGS_H);
  const H = height - FLAGS_H;
  const loop = editor.loop;
  if (loop.end > loop.start) {
    ctx.fillStyle = loop.on ? 'rgba(255,181,71,0.55)' : 'rgba(255,255,255,0.12)';
    ctx.fillRect(beatToX(loop.start), 0, beatToX(loop.end) - beatToX(loop.start), 8);
  }
  const sel = editor.timeSelection;
  if (sel.end > sel.start) {
    ctx.fillStyle = 'rgba(79,179,255,0.25)';
    ctx.fillRect(beatToX(sel.start), 0, beatToX(sel.end) - beatToX(sel.start), H);
  }
  const mid = Math.round(H * 0.55);
  drawBars(ctx, W, mid);
  drawTimes(ctx, W, mid, H);
  const cx = beatToX(projectCursorBeat());
  if (cx >= -6 && cx <= W + 6) {
    ctx.fillStyle = '#ff5f6d';
    ctx.beginPath();
    ctx.moveTo(cx - 6, mid - 10);
    ctx.lineTo(cx + 6, mid - 10);
    ctx.lineTo(cx, mid);
    ctx.closePath();
    ctx.fill();
    ctx.fillRect(crisp(cx) - 0.5, mid, 1, H - mid);
  }
  ctx.restore();
}
