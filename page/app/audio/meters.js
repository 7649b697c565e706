// The track and master level meters, drawn once per animation frame from their analysers.
import { editor } from '../arrange/model.js';
import { sizeCanvas } from '../ui/canvas.js';
import { playback } from './playback.js';
import { METER_MIN, meterStep, meterX, newMeterState } from './meter-ballistics.js';

export const MASTER_ID = '__master';
export const meterState = new Map();
// Filled by the track headers (and the master strip) with the canvases now in the page.
export const meterCanvases = new Map();

const BACKGROUND = '#0d0f13';
const SCALE_FONT = '8px "Segoe UI", sans-serif';
const SCALE_ON_BAR = 'rgba(0,0,0,0.55)';
const SCALE_OFF_BAR = 'rgba(200,206,220,0.45)';
const HOLD_HOT = '#ff5f6d';
const HOLD = '#e4e7ee';
const INSET = 2;

const samples = new Float32Array(1024);

function peakOf(analyser) {
  const data = samples.length === analyser.fftSize ? samples : new Float32Array(analyser.fftSize);
  analyser.getFloatTimeDomainData(data);
  let peak = 0;
  for (let i = 0; i < data.length; i++) {
    const v = Math.abs(data[i]);
    if (v > peak) peak = v;
  }
  return peak;
}

function analyserOf(key) {
  if (!editor.playing) return null;
  if (key === MASTER_ID) return playback.masterChain?.meter ?? null;
  return playback.trackNodes.get(key)?.meter ?? null;
}

// Per canvas: its size, the scale in both of its colours, the bar's gradient and what was last
// painted. Kept until the canvas is resized, so a frame reads no layout and repaints only the
// meters whose picture changed.
const looks = new WeakMap();
let resizes = null;

function scaleImage(w, h, ratio, colour, background) {
  const img = document.createElement('canvas');
  img.width = Math.round(w * ratio);
  img.height = Math.round(h * ratio);
  const g = img.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  if (background) {
    g.fillStyle = background;
    g.fillRect(0, 0, w, h);
  }
  g.font = SCALE_FONT;
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillStyle = colour;
  for (const [text, x] of scaleLabels(g, w)) g.fillText(text, x, h / 2 + 0.5);
  return img;
}

const SCALE_GAP_PX = 5;

// The scale's numbers every 6 dB, from 0 dB down, leaving out any that would run into the one
// beside it on a narrow meter (the master strip's), so that those shown stay readable.
export function scaleLabels(g, w) {
  const labels = [];
  let left = Infinity;
  for (let d = 0; d >= -54; d -= 6) {
    const text = String(-d);
    const x = meterX(d, w);
    const half = g.measureText(text).width / 2;
    if (x + half + SCALE_GAP_PX > left) continue;
    labels.push([text, x]);
    left = x - half;
  }
  return labels;
}

function lookOf(canvas) {
  const ratio = window.devicePixelRatio || 1;
  let look = looks.get(canvas);
  if (look && look.ratio === ratio) return look;
  const ctx = canvas.getContext('2d');
  const [w, h] = sizeCanvas(canvas, ctx);
  const gradient = ctx.createLinearGradient(0, 0, w, 0);
  gradient.addColorStop(0, '#2fae5a');
  gradient.addColorStop(meterX(-12, 1), '#7ddc6f');
  gradient.addColorStop(meterX(-6, 1), '#ffd84f');
  gradient.addColorStop(meterX(0, 1), '#ff5f6d');
  gradient.addColorStop(1, '#ff2e3e');
  look = { ctx, w, h, ratio, gradient, painted: '', onBar: scaleImage(w, h, ratio, SCALE_ON_BAR),
    offBar: scaleImage(w, h, ratio, SCALE_OFF_BAR, BACKGROUND) };
  looks.set(canvas, look);
  resizes ??= new ResizeObserver((entries) => entries.forEach((e) => looks.delete(e.target)));
  resizes.observe(canvas);
  return look;
}

function paintMeter(canvas, st) {
  const look = lookOf(canvas);
  const { ctx, w, h, ratio: r } = look;
  if (!w || !h) return;
  const bar = Math.max(0, Math.min(w, meterX(st.db, w)));
  const hold = st.hold > METER_MIN ? Math.min(w - 2, meterX(st.hold, w)) : -1;
  const picture = `${Math.round(bar * r)} ${Math.round(hold * r)} ${st.hold >= 0}`;
  if (picture === look.painted) return;
  look.painted = picture;
  // the background with the scale as it reads off the bar, then the bar and the scale over it
  ctx.drawImage(look.offBar, 0, 0, w, h);
  ctx.fillStyle = look.gradient;
  ctx.fillRect(0, INSET, bar, h - 2 * INSET);
  if (hold >= 0) {
    ctx.fillStyle = st.hold >= 0 ? HOLD_HOT : HOLD;
    ctx.fillRect(hold, INSET, 2, h - 2 * INSET);
  }
  if (bar > 0) ctx.drawImage(look.onBar, 0, 0, bar * r, h * r, 0, 0, bar, h);
}

// True while any meter still shows a level above the floor.
export function drawMeters(now = performance.now()) {
  let live = false;
  for (const [key, canvas] of meterCanvases) {
    if (!canvas.isConnected) continue;
    let st = meterState.get(key);
    if (!st) meterState.set(key, (st = newMeterState()));
    const analyser = analyserOf(key);
    if (meterStep(st, analyser ? peakOf(analyser) : 0, now)) live = true;
    paintMeter(canvas, st);
  }
  return live;
}
