// One clip on the timeline: body, waveform, file beats, fades, gain or pan line, label, outline,
// group stripe and fade handles. Work is limited to the clip's visible columns.
import { groupColor } from '../arrange/groups.js';
import { stretchPendingFor } from '../library/stretch-plan.js';
import { CLIP_HEAD, editor, state, TRACK_H } from '../arrange/model.js';
import { view } from '../ui/view.js';
import { beatToX, xToBeat } from '../ui/geometry.js';
import { clipGainAt, clipEnvelope, clipPanAt, curveFn } from '../arrange/envelopes.js';
import { gainLineY, panLineY, waveArea } from '../arrange/lines.js';
import { clipBeatAt, clipSrcAt, matched, rateOf, srcBeatAt, srcTimeAtBeat } from '../arrange/source-timing.js';
import { bpmAt } from '../arrange/tempo-map.js';
import { stripExt } from '../arrange/format.js';
import { fmtBpm } from './flags.js';
import { hexA } from '../ui/canvas.js';
import { forEachWaveColumn } from './wave-columns.js';
import { mod } from '../arrange/numbers.js';
import { keyInfo } from '../arrange/musical-keys.js';
import { anySolo } from '../arrange/tracks.js';

const LABEL_SEP = '  ·  ';
const FADE_POINTS = 32;
const MIN_BEAT_GAP_PX = 5;
const LINE_FONT = '600 9px Segoe UI';
const LABEL_FONT = '600 11px Segoe UI';
const LABEL_INSET = 5;
const LABEL_BASELINE = 12;
const LINE_TEXT = 'rgba(255,255,255,0.7)';

// The ink of each label drawn in LABEL_FONT, measured once.
const labelInk = new Map();

function labelInkOf(ctx, text) {
  let ink = labelInk.get(text);
  if (!ink) {
    const m = ctx.measureText(text);
    ink = { left: m.actualBoundingBoxLeft, right: m.actualBoundingBoxRight, ascent: m.actualBoundingBoxAscent, descent: m.actualBoundingBoxDescent };
    if (labelInk.size > 1000) labelInk.clear();
    labelInk.set(text, ink);
  }
  return ink;
}

const wholeOrOff = (x, W) => x <= 0 || x >= W || Number.isInteger(x);

// Whether everything drawn inside the body stays inside it, so that the body needs no clip
// region (a saved state per clip otherwise): edges on whole pixels, as the waveform's columns
// are, and nothing that reaches past them: no fades, points, beat ticks, captions or loading
// text, and a label whose ink fits with a pixel to spare.
function staysInBody(ctx, { clip, src, env, selected, label, labelX, x0, x1, W, left, right, top, h }) {
  if (!src?.peaks || selected || view.clipPanView || env.fi > 0 || env.fo > 0 || clip.gainPts?.length) return false;
  if (!wholeOrOff(x0, W) || !wholeOrOff(x1, W) || !Number.isInteger(top) || !Number.isInteger(h)) return false;
  const ink = labelInkOf(ctx, label);
  const baseline = top + LABEL_BASELINE;
  return labelX - ink.left >= left + 1 && labelX + ink.right <= right - 1 && baseline - ink.ascent >= top + 1 && baseline + ink.descent <= top + h - 1;
}

export function drawClip(ctx, clip, track, x0, x1, y, W, env = clipEnvelope(clip), solo = anySolo()) {
  const laneH = track.height || TRACK_H;
  const top = y + 3;
  const h = laneH - 7;
  const bottom = top + h;
  const stripBottom = top + CLIP_HEAD;
  const color = track.color;
  const src = editor.sources.get(clip.sourceId);
  const selected = editor.selection.has(clip.id);
  const dimmed = track.mute || (solo && !track.solo);
  const left = Math.max(x0, -2);
  const right = Math.min(x1, W + 2);

  const label = clipLabel(clip, src);
  const labelX = Math.max(x0, 0) + LABEL_INSET;
  ctx.font = LABEL_FONT;
  const region = !staysInBody(ctx, { clip, src, env, selected, label, labelX, x0, x1, W, left, right, top, h });
  if (region) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(left, top, right - left, h);
    ctx.clip();
  }
  ctx.globalAlpha = dimmed ? 0.45 : 1;
  ctx.fillStyle = hexA(color, selected ? 0.36 : 0.22);
  ctx.fillRect(left, top, right - left, h);
  ctx.fillStyle = hexA(color, selected ? 1 : 0.75);
  ctx.fillRect(left, top, right - left, CLIP_HEAD);

  const area = waveArea(y, laneH);
  const mid = area.top + area.h / 2;
  if (src?.peaks) {
    ctx.fillStyle = hexA(color, 0.95);
    drawWave(ctx, clip, src, env, x0, x1, W, mid, area.h / 2);
  } else {
    ctx.font = '11px Segoe UI';
    ctx.fillStyle = src?.missing ? '#ff9a9a' : '#ffffff88';
    ctx.fillText(src?.missing ? 'Audio file not found — open the folder that has it' : 'loading…', Math.max(x0, 0) + 6, mid + 4);
  }
  if (selected && src?.bpm && !clip.reverse) drawFileBeats(ctx, clip, src, x0, x1, W, stripBottom, bottom);

  ctx.globalAlpha = 1;
  drawFades(ctx, x0, x1, env, stripBottom, bottom);
  drawLine(ctx, clip, y, laneH, area, x0, x1, W, selected);
  ctx.font = LABEL_FONT;
  ctx.fillStyle = '#0d0f13';
  ctx.fillText(label, labelX, top + LABEL_BASELINE);
  if (region) ctx.restore();

  if (selected) {
    ctx.strokeStyle = '#ffffff';
    ctx.lineWidth = 2;
    ctx.strokeRect(Math.max(x0, -3) + 1, top + 1, Math.min(x1, W + 3) - Math.max(x0, -3) - 2, h - 2);
  } else {
    ctx.strokeStyle = hexA(color, 0.9);
    ctx.lineWidth = 1;
    ctx.strokeRect(Math.max(x0, -3) + 0.5, top + 0.5, Math.min(x1, W + 3) - Math.max(x0, -3) - 1, h - 1);
  }
  const stripeColor = clip.group ? groupColor(clip.group) : null;
  const stripeFrom = Math.max(x0 + 2, -2);
  const stripeTo = Math.min(x1 - 2, W + 2);
  if (stripeColor && stripeTo > stripeFrom) {
    ctx.fillStyle = stripeColor;
    ctx.fillRect(stripeFrom, bottom - 5, stripeTo - stripeFrom, 3);
  }
  if ((selected || view.hoverClipId === clip.id) && x1 - x0 > 16) {
    const px = view.pxPerBeat;
    for (const cx of [Math.max(x0 + env.fi * px, x0 + 4), Math.min(x1 - env.fo * px, x1 - 4)]) {
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(cx - 4, top + 1, 8, 8);
      ctx.strokeStyle = '#0d0f13';
      ctx.lineWidth = 1;
      ctx.strokeRect(cx - 3.5, top + 1.5, 7, 7);
    }
  }
}

// The columns are contiguous, so their union is one outline: a step line along the tops and back
// along the bottoms. It covers exactly the pixels of one 1 px rectangle per column and fills
// several times faster than that many rectangles.
let columnTall = new Float64Array(4096);

export function drawWave(ctx, clip, src, env, x0, x1, W, mid, half) {
  let first = -1;
  let count = 0;
  forEachWaveColumn(clip, src, env, x0, x1, W, (x, level) => {
    if (first < 0) first = x;
    if (count === columnTall.length) {
      const grown = new Float64Array(count * 2);
      grown.set(columnTall);
      columnTall = grown;
    }
    columnTall[count++] = Math.max(1, 2 * level * half) / 2;
  });
  if (!count) return;
  ctx.beginPath();
  ctx.moveTo(first, mid - columnTall[0]);
  for (let i = 0; i < count; i++) {
    ctx.lineTo(first + i, mid - columnTall[i]);
    ctx.lineTo(first + i + 1, mid - columnTall[i]);
  }
  for (let i = count - 1; i >= 0; i--) {
    ctx.lineTo(first + i + 1, mid + columnTall[i]);
    ctx.lineTo(first + i, mid + columnTall[i]);
  }
  ctx.closePath();
  ctx.fill();
}

function drawFileBeats(ctx, clip, src, x0, x1, W, y0, y1) {
  const ta = clipSrcAt(clip, xToBeat(Math.max(x0, 0)));
  const tb = clipSrcAt(clip, xToBeat(Math.min(x1, W)));
  const xOfBeat = (k) => beatToX(clipBeatAt(clip, srcTimeAtBeat(src, k)));
  const k0 = Math.ceil(srcBeatAt(src, ta));
  if (xOfBeat(k0 + 1) - xOfBeat(k0) < MIN_BEAT_GAP_PX) return;
  const bar = state.beatsPerBar;
  const downbeats = new Path2D();
  const beats = new Path2D();
  for (let k = k0; srcTimeAtBeat(src, k) <= tb; k++) {
    (mod(k, bar) === 0 ? downbeats : beats).rect(Math.round(xOfBeat(k)), y0, 1, y1 - y0);
  }
  ctx.fillStyle = 'rgba(255,216,79,0.95)';
  ctx.fill(downbeats);
  ctx.fillStyle = 'rgba(255,216,79,0.45)';
  ctx.fill(beats);
  if (src.markA != null) {
    ctx.fillStyle = '#4fe0d0';
    ctx.fillRect(Math.round(beatToX(clipBeatAt(clip, src.markA))) - 1, y0, 2, y1 - y0);
  }
}

function fadeShape(ctx, fromX, widthPx, curve, outward, y0, y1) {
  const points = [];
  for (let i = 0; i <= FADE_POINTS; i++) {
    const p = i / FADE_POINTS;
    const v = curve(outward ? 1 - p : p);
    points.push([fromX + p * widthPx, y0 + (1 - v) * (y1 - y0)]);
  }
  ctx.beginPath();
  ctx.moveTo(outward ? fromX + widthPx : fromX, y0);
  for (const [x, y] of points) ctx.lineTo(x, y);
  ctx.closePath();
  ctx.fillStyle = 'rgba(0,0,0,0.42)';
  ctx.fill();
  ctx.beginPath();
  points.forEach(([x, y], i) => (i ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
  ctx.strokeStyle = 'rgba(255,255,255,0.85)';
  ctx.lineWidth = 1.5;
  ctx.stroke();
}

function drawFades(ctx, x0, x1, env, y0, y1) {
  const px = view.pxPerBeat;
  if (env.fi > 0) fadeShape(ctx, x0, env.fi * px, curveFn(env.inCurve), false, y0, y1);
  if (env.fo > 0) fadeShape(ctx, x1 - env.fo * px, env.fo * px, curveFn(env.outCurve), true, y0, y1);
}

function dashedAcross(ctx, xa, xb, y, dash, color) {
  ctx.beginPath();
  ctx.setLineDash(dash);
  ctx.moveTo(xa, y);
  ctx.lineTo(xb, y);
  ctx.strokeStyle = color;
  ctx.lineWidth = 1;
  ctx.stroke();
  ctx.setLineDash([]);
}

const LABEL_GAP_PX = 2;

// "+12" at the top of the waveform area and "0 dB" 3 px above its line; where the lane is too
// low for both, "0 dB" goes just below the line, and where even that would meet "+12", only
// "0 dB" is shown.
function drawGainScale(ctx, x, area, unity) {
  const top = area.top + 9;
  const ascent = ctx.measureText('0 dB').actualBoundingBoxAscent;
  const above = unity - 3;
  if (above - ascent >= top + LABEL_GAP_PX) {
    ctx.fillText('+12', x, top);
    ctx.fillText('0 dB', x, above);
    return;
  }
  const below = unity + 3 + ascent;
  if (below - ascent >= top + LABEL_GAP_PX && below <= area.top + area.h) ctx.fillText('+12', x, top);
  ctx.fillText('0 dB', x, Math.min(below, area.top + area.h));
}

function drawLine(ctx, clip, y, laneH, area, x0, x1, W, selected) {
  const pan = view.clipPanView;
  const xa = Math.max(x0, -2);
  const xb = Math.min(x1, W + 2);
  const textX = Math.max(x0, 0) + 4;
  if (pan) {
    dashedAcross(ctx, xa, xb, panLineY(y, 0, laneH), [3, 4], 'rgba(255,255,255,0.25)');
    ctx.font = LINE_FONT;
    ctx.fillStyle = LINE_TEXT;
    ctx.fillText('L', textX, area.top + 9);
    ctx.fillText('R', textX, area.top + area.h - 2);
  } else if (selected) {
    const unity = gainLineY(y, 1, laneH);
    dashedAcross(ctx, xa, xb, unity, [3, 4], 'rgba(255,255,255,0.3)');
    ctx.font = LINE_FONT;
    ctx.fillStyle = LINE_TEXT;
    drawGainScale(ctx, textX, area, unity);
  }
  const pts = (pan ? clip.panPts : clip.gainPts) || [];
  const valueAt = pan ? (b) => panLineY(y, clipPanAt(clip, b), laneH) : (b) => gainLineY(y, clipGainAt(clip, b), laneH);
  const shaped = pts.length > 0 || (pan ? !!clip.pan : Math.abs(clip.gain - 1) > 0.001);
  const ba = xToBeat(xa);
  const bb = xToBeat(xb);
  ctx.beginPath();
  ctx.moveTo(xa, valueAt(ba));
  for (const p of pts) {
    const beat = clip.startBeat + p.r;
    if (beat > ba && beat < bb) ctx.lineTo(beatToX(beat), valueAt(beat));
  }
  ctx.lineTo(xb, valueAt(bb));
  ctx.strokeStyle = pan ? '#4fb3ff' : 'rgba(255,255,255,0.9)';
  ctx.lineWidth = shaped ? 2 : 1.25;
  ctx.stroke();
  for (const p of pts) {
    const px = beatToX(clip.startBeat + p.r);
    if (px < x0 - 1 || px > x1 + 1) continue;
    const py = pan ? panLineY(y, Math.min(1, Math.max(-1, p.v)), laneH) : gainLineY(y, clip.gain * p.v, laneH);
    ctx.beginPath();
    ctx.arc(px, py, 4, 0, 2 * Math.PI);
    ctx.fillStyle = pan ? '#4fb3ff' : '#ffffff';
    ctx.fill();
    ctx.strokeStyle = '#0d0f13';
    ctx.lineWidth = 1.5;
    ctx.stroke();
  }
}

export function clipLabel(clip, src) {
  const parts = [src ? stripExt(src.name) : '(missing)'];
  if (src && matched(src)) {
    const beat = Math.max(clip.startBeat, xToBeat(0));
    const ratio = rateOf(src, beat);
    if (Math.abs(ratio - 1) > 0.0001) {
      const pending = editor.stretchMode === 'pitch' && stretchPendingFor(src) ? ' …' : '';
      parts.push(`${fmtBpm(src.bpm)}→${fmtBpm(bpmAt(beat))} BPM (${(ratio * 100).toFixed(1)}%)${pending}`);
    }
  }
  const key = src?.key ? keyInfo(src.key, clip.pitch || 0) : null;
  if (key) parts.push(`${key.camelot} ${key.name}`);
  if (clip.pitch) parts.push(`${clip.pitch > 0 ? '+' : ''}${clip.pitch} st`);
  if (clip.reverse) parts.push('◀ reversed');
  return parts.join(LABEL_SEP);
}
