// The track and master level meters, drawn once per animation frame from their analysers.
import { editor } from '../arrange/model.js';
import { sizeCanvas } from '../timeline/canvas.js';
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

// The scale in both of its colours and the bar's gradient, drawn once per canvas size.
const looks = new WeakMap();

function scaleImage(w, h, ratio, colour) {
  const img = document.createElement('canvas');
  img.width = Math.round(w * ratio);
  img.height = Math.round(h * ratio);
  const g = img.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.font = SCALE_FONT;
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillStyle = colour;
  for (let d = -54; d <= 0; d += 6) g.fillText(String(-d), meterX(d, w), h / 2 + 0.5);
  return img;
}

function lookOf(canvas, ctx, w, h) {
  const ratio = window.devicePixelRatio || 1;
  let look = looks.get(canvas);
  if (look && look.w === w && look.h === h && look.ratio === ratio) return look;
  const gradient = ctx.createLinearGradient(0, 0, w, 0);
  gradient.addColorStop(0, '#2fae5a');
  gradient.addColorStop(meterX(-12, 1), '#7ddc6f');
  gradient.addColorStop(meterX(-6, 1), '#ffd84f');
  gradient.addColorStop(meterX(0, 1), '#ff5f6d');
  gradient.addColorStop(1, '#ff2e3e');
  look = { w, h, ratio, gradient, onBar: scaleImage(w, h, ratio, SCALE_ON_BAR), offBar: scaleImage(w, h, ratio, SCALE_OFF_BAR) };
  looks.set(canvas, look);
  return look;
}

function paintMeter(canvas, st) {
  const ctx = canvas.getContext('2d');
  const [w, h] = sizeCanvas(canvas, ctx);
  if (!w || !h) return;
  const look = lookOf(canvas, ctx, w, h);
  ctx.fillStyle = BACKGROUND;
  ctx.fillRect(0, 0, w, h);
  const bar = Math.max(0, meterX(st.db, w));
  ctx.fillStyle = look.gradient;
  ctx.fillRect(0, INSET, bar, h - 2 * INSET);
  if (st.hold > METER_MIN) {
    ctx.fillStyle = st.hold >= 0 ? HOLD_HOT : HOLD;
    ctx.fillRect(Math.min(w - 2, meterX(st.hold, w)), INSET, 2, h - 2 * INSET);
  }
  const r = look.ratio;
  const split = Math.min(w, bar);
  if (split > 0) ctx.drawImage(look.onBar, 0, 0, split * r, h * r, 0, 0, split, h);
  if (split < w) ctx.drawImage(look.offBar, split * r, 0, (w - split) * r, h * r, split, 0, w - split, h);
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
