// Drawing of the note editor: rows of notes, the sung pitch line as it will sound, the note
// bars, the selection box, the time strip, the start point and the heard frame.
import { mod } from '../arrange/numbers.js';
import { inKey, noteName, pitchOf } from './note-moves.js';

export const NE_RULER = 20;
export const NE_MARGIN = 46;
const BLACK_KEYS = new Set([1, 3, 6, 8, 10]);
const TICK_STEPS = [0.1, 0.25, 0.5, 1, 2, 5, 10, 15, 30, 60];

// Pixel mapping of a W × H canvas for the editor state.
export function neGeometry(ed, W, H) {
  const semitone = (H - NE_RULER) / (ed.hi - ed.lo);
  return {
    W, H, semitone,
    x: (f) => NE_MARGIN + ((f - ed.v0) / (ed.v1 - ed.v0)) * (W - NE_MARGIN),
    frameAt: (px) => ed.v0 + ((px - NE_MARGIN) / (W - NE_MARGIN)) * (ed.v1 - ed.v0),
    y: (m) => H - (m - ed.lo) * semitone,
    pitchAt: (py) => ed.lo + (H - py) / semitone,
  };
}

// The bar of note i: {x0, x1, y, h} in pixels.
export function noteBar(ed, g, i) {
  const n = ed.notes[i];
  const x0 = Math.max(NE_MARGIN, g.x(n.s));
  const x1 = Math.max(x0 + 3, g.x(n.e));
  return { x0, x1, y: g.y(pitchOf(ed, i)), h: Math.max(6, 0.7 * g.semitone) };
}

function tickLabel(t, step) {
  if (step < 0.25) return t.toFixed(1);
  if (step < 1) return t.toFixed(2);
  const s = Math.round(t);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

function drawRows(c, ed, g, key) {
  for (let m = Math.floor(ed.lo); m <= Math.ceil(ed.hi); m++) {
    const top = Math.max(NE_RULER, g.y(m + 0.5));
    const bottom = g.y(m - 0.5);
    if (bottom <= top) continue;
    const light = key ? inKey(m, key) : !BLACK_KEYS.has(mod(m, 12));
    c.fillStyle = key ? (light ? '#1f2532' : '#15171d') : light ? '#1c2029' : '#15171d';
    c.fillRect(0, top, g.W, bottom - top);
    if (mod(m, 12) === 0) {
      c.fillStyle = '#2c3240';
      c.fillRect(0, bottom - 1, g.W, 1);
    }
    const named = g.semitone >= 9 || mod(m, 12) === 0;
    if (named && g.y(m) > NE_RULER + 4) {
      c.fillStyle = key && mod(m - key.root, 12) === 0 ? '#ffb547' : light ? '#8b94a7' : '#5c6577';
      c.font = '10px system-ui, sans-serif';
      c.fillText(noteName(m), 6, g.y(m) + 3.5);
    }
  }
}

// The move of every frame from `from` to `to`: each moved note's frames carry its move.
function frameMoves(ed, from, to) {
  const moves = new Float32Array(to - from + 1);
  for (const [i, move] of ed.shift) {
    const n = ed.notes[i];
    for (let f = Math.max(from, n.s); f < Math.min(to + 1, n.e); f++) moves[f - from] = move;
  }
  return moves;
}

// With more frames than pixel columns, each column draws the span its voiced frames cover, so the
// cost follows the width whatever the length in view; zoomed in, the frames make a line.
function drawPitchLine(c, ed, g) {
  const from = Math.max(0, Math.floor(ed.v0));
  const to = Math.min(ed.pitch.length - 1, Math.ceil(ed.v1));
  const moves = frameMoves(ed, from, to);
  const pitchAt = (f) => ed.pitch[f] && ed.pitch[f] + moves[f - from];
  const perColumn = (ed.v1 - ed.v0) / (g.W - NE_MARGIN);
  if (perColumn >= 2) {
    c.fillStyle = 'rgba(200, 210, 230, 0.55)';
    for (let px = Math.floor(g.x(from)); px <= g.W; px++) {
      const f0 = Math.max(from, Math.ceil(g.frameAt(px)));
      const f1 = Math.min(to + 1, Math.ceil(g.frameAt(px + 1)));
      let lo = Infinity;
      let hi = -Infinity;
      for (let f = f0; f < f1; f++) {
        const p = pitchAt(f);
        if (!p) continue;
        if (p < lo) lo = p;
        if (p > hi) hi = p;
      }
      if (hi < lo) continue;
      const top = g.y(hi) - 0.75;
      c.fillRect(px, top, 1, Math.max(1.5, g.y(lo) + 0.75 - top));
    }
    return;
  }
  c.strokeStyle = 'rgba(200, 210, 230, 0.55)';
  c.lineWidth = 1.5;
  c.beginPath();
  let drawing = false;
  for (let f = from; f <= to; f++) {
    const p = pitchAt(f);
    if (!p) {
      drawing = false;
      continue;
    }
    if (drawing) c.lineTo(g.x(f), g.y(p));
    else c.moveTo(g.x(f), g.y(p));
    drawing = true;
  }
  c.stroke();
}

// Bars are batched into one path per look; names go on the bars that have room.
function drawNotes(c, ed, g) {
  const moved = new Path2D();
  const unmoved = new Path2D();
  const picked = new Path2D();
  const named = [];
  ed.notes.forEach((n, i) => {
    const b = noteBar(ed, g, i);
    if (b.x1 < NE_MARGIN || b.x0 > g.W) return;
    // Corners need room: a bar of a few pixels is drawn square, which looks the same.
    const add = (path) => (b.x1 - b.x0 < 8 ? path.rect(b.x0, b.y - b.h / 2, b.x1 - b.x0, b.h) : path.roundRect(b.x0, b.y - b.h / 2, b.x1 - b.x0, b.h, 3));
    add(ed.shift.has(i) ? moved : unmoved);
    if (ed.sel.has(i)) add(picked);
    if (b.x1 - b.x0 > 34 && b.h >= 10) named.push([i, b]);
  });
  c.fillStyle = 'rgba(79, 224, 208, 0.85)';
  c.fill(moved);
  c.fillStyle = 'rgba(255, 179, 71, 0.8)';
  c.fill(unmoved);
  c.strokeStyle = '#fff';
  c.lineWidth = 2;
  c.stroke(picked);
  c.font = '600 10px system-ui, sans-serif';
  c.fillStyle = '#0d0f13';
  for (const [i, b] of named) {
    const m = pitchOf(ed, i);
    const cents = Math.round((m - Math.round(m)) * 100);
    const off = cents ? ` ${cents > 0 ? '+' : '−'}${Math.abs(cents)}¢` : '';
    c.fillText(noteName(m) + off, b.x0 + 4, b.y + 3.5);
  }
}

function drawStrip(c, ed, g) {
  c.fillStyle = '#0d0f13';
  c.fillRect(0, 0, g.W, NE_RULER);
  c.fillStyle = '#2c3240';
  c.fillRect(0, NE_RULER - 1, g.W, 1);
  if (ed.loop) {
    c.fillStyle = '#2a6fb0';
    c.fillRect(g.x(ed.loop.a), 3, g.x(ed.loop.b) - g.x(ed.loop.a), NE_RULER - 7);
  }
  const pxPerSecond = (g.W - NE_MARGIN) / ((ed.v1 - ed.v0) * ed.frame);
  const step = TICK_STEPS.find((s) => s * pxPerSecond >= 70) ?? 120;
  const origin = ed.clip.offset;
  const first = Math.ceil((ed.v0 * ed.frame - origin) / step);
  c.font = '10px system-ui, sans-serif';
  for (let k = first; ; k++) {
    const t = k * step;
    const px = g.x((origin + t) / ed.frame);
    if (px > g.W) break;
    if (px < NE_MARGIN) continue;
    c.fillStyle = '#3a4150';
    c.fillRect(px, NE_RULER - 6, 1, 6);
    c.fillStyle = '#8b94a7';
    c.fillText(tickLabel(t, step), px + 3, 12);
  }
}

function drawLine(c, g, f, color) {
  const px = g.x(f);
  if (px < NE_MARGIN || px > g.W) return false;
  c.fillStyle = color;
  c.fillRect(px - 1, 0, 2, g.H);
  return true;
}

function drawPicture(c, ed, key, W, H) {
  c.fillStyle = '#12141a';
  c.fillRect(0, 0, W, H);
  const g = neGeometry(ed, W, H);
  drawRows(c, ed, g, key);
  if (ed.loop) {
    c.fillStyle = 'rgba(79, 179, 255, 0.08)';
    c.fillRect(g.x(ed.loop.a), NE_RULER, g.x(ed.loop.b) - g.x(ed.loop.a), H - NE_RULER);
  }
  c.save();
  c.beginPath();
  c.rect(NE_MARGIN, NE_RULER, W - NE_MARGIN, H - NE_RULER);
  c.clip();
  drawPitchLine(c, ed, g);
  drawNotes(c, ed, g);
  if (ed.box) {
    c.setLineDash([4, 3]);
    c.strokeStyle = '#4fb3ff';
    c.lineWidth = 1;
    c.strokeRect(Math.min(ed.box.x0, ed.box.x1), Math.min(ed.box.y0, ed.box.y1), Math.abs(ed.box.x1 - ed.box.x0), Math.abs(ed.box.y1 - ed.box.y0));
    c.setLineDash([]);
  }
  c.restore();
  drawStrip(c, ed, g);
  if (drawLine(c, g, ed.start, '#ffb547')) {
    const px = g.x(ed.start);
    c.beginPath();
    c.moveTo(px - 6, 0);
    c.lineTo(px + 6, 0);
    c.lineTo(px, 8);
    c.fill();
  }
}

// Everything the picture depends on but the notes and the pitch line themselves, which the
// editor never changes in place.
function pictureKey(ed, key, W, H, ratio) {
  const { v0, v1, lo, hi, start, loop, box, frame, clip } = ed;
  return JSON.stringify([W, H, ratio, v0, v1, lo, hi, start, loop, box, frame, clip.offset, key, [...ed.shift], [...ed.sel]]);
}

// Canvas -> the picture without the heard line, kept while playback only moves that line.
const pictures = new WeakMap();

function cachedPicture(canvas, ed, key, W, H, ratio) {
  const id = pictureKey(ed, key, W, H, ratio);
  let kept = pictures.get(canvas);
  if (kept && kept.id === id && kept.notes === ed.notes && kept.pitch === ed.pitch) return kept.image;
  if (!kept) {
    kept = { image: document.createElement('canvas') };
    pictures.set(canvas, kept);
  }
  Object.assign(kept, { id, notes: ed.notes, pitch: ed.pitch });
  // Setting a canvas's size, even to the same, clears and reallocates it.
  if (kept.image.width !== canvas.width) kept.image.width = canvas.width;
  if (kept.image.height !== canvas.height) kept.image.height = canvas.height;
  const c = kept.image.getContext('2d');
  c.setTransform(ratio, 0, 0, ratio, 0, 0);
  drawPicture(c, ed, key, W, H);
  return kept.image;
}

// `key` {root, steps} or null; `heard` the frame the preview plays, or null.
export function drawNoteEditor(canvas, ed, key, heard) {
  const ratio = window.devicePixelRatio || 1;
  const W = canvas.clientWidth;
  const H = canvas.clientHeight;
  if (canvas.width !== Math.round(W * ratio) || canvas.height !== Math.round(H * ratio)) {
    canvas.width = Math.round(W * ratio);
    canvas.height = Math.round(H * ratio);
  }
  const c = canvas.getContext('2d');
  if (!ed) {
    c.setTransform(ratio, 0, 0, ratio, 0, 0);
    c.fillStyle = '#12141a';
    c.fillRect(0, 0, W, H);
    return;
  }
  const picture = cachedPicture(canvas, ed, key, W, H, ratio);
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.globalCompositeOperation = 'copy';
  c.drawImage(picture, 0, 0);
  c.globalCompositeOperation = 'source-over';
  c.setTransform(ratio, 0, 0, ratio, 0, 0);
  if (heard != null) drawLine(c, neGeometry(ed, W, H), heard, '#ff5f6d');
}
