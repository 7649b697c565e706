// The track lanes and everything on them, drawn as a whole each time the view is dirty.
import { hitTest } from './hit-test.js';
import { drawLiveTake } from './live-take.js';
import { drawEnvelopes } from './automation-lines.js';
import { editor, state, TRACK_H } from '../arrange/model.js';
import { view } from '../ui/view.js';
import { beatToX, rowY, trackH, trackTop, xToBeat } from '../ui/geometry.js';
import { snap } from '../arrange/snapping.js';
import { clipEnd } from '../arrange/source-timing.js';
import { crisp, sizeCanvas } from '../ui/canvas.js';
import { gridLines } from './grid.js';
import { drawClip } from './draw-clip.js';
import { trackEnvelopes } from '../arrange/track-envelopes.js';
import { projectCursorBeat } from './cursor.js';
import { timelineCanvas } from '../ui/viewport.js';
import { anySolo } from '../arrange/tracks.js';

const GRID_SHADES = ['rgba(255,255,255,0.16)', 'rgba(255,255,255,0.13)', 'rgba(255,255,255,0.06)', 'rgba(255,255,255,0.03)'];

// The rows on screen, by track id: index, top on the canvas, height.
export function visibleRows(H) {
  const rows = new Map();
  let top = -view.scrollY;
  state.tracks.forEach((track, index) => {
    const h = track.height || TRACK_H;
    if (top <= H && top + h >= 0) rows.set(track.id, { track, index, y: top, h });
    top += h;
  });
  return rows;
}

function fullLine(ctx, x, H) {
  ctx.fillRect(Math.round(x), 0, 1, H);
}

// One path per shade: the lines are white at different opacities and whole pixels apart, so the
// order they are drawn in does not change a pixel, and a few fills replace hundreds.
function drawGrid(ctx, W, H) {
  const bottom = Math.min(H, Math.max(0, trackTop(state.tracks.length) - view.scrollY));
  if (bottom <= 0) return;
  const { step, beats } = gridLines(W, 10);
  const bar = state.beatsPerBar;
  const shadeOf = (beat) => {
    if (step >= bar && Math.round(beat / step) % 4 === 0) return 0;
    if (beat % bar === 0) return 1;
    return beat % 1 === 0 ? 2 : 3;
  };
  GRID_SHADES.forEach((color, shade) => {
    ctx.beginPath();
    for (const beat of beats) if (shadeOf(beat) === shade) ctx.rect(Math.round(beatToX(beat)), 0, 1, bottom);
    ctx.fillStyle = color;
    ctx.fill();
  });
}

function dashedLines(ctx, beats, W, H, color) {
  ctx.beginPath();
  for (const beat of beats) {
    const x = beatToX(beat);
    if (x < 0 || x > W) continue;
    ctx.moveTo(crisp(x), 0);
    ctx.lineTo(crisp(x), H);
  }
  ctx.setLineDash([4, 4]);
  ctx.strokeStyle = color;
  ctx.lineWidth = 1;
  ctx.stroke();
  ctx.setLineDash([]);
}

// Auto fades depend only on the clips that overlap a clip, so the envelopes are worked out for
// the clips in view and those reaching into their span: a long track off screen costs nothing.
function drawClips(ctx, rows, W) {
  const solo = anySolo();
  const shown = [];
  let from = Infinity;
  let to = -Infinity;
  for (const clip of state.clips) {
    const row = rows.get(clip.trackId);
    if (!row) continue;
    // A clip starting past the view costs no length: a long repeat run there is skipped cheaply.
    const x0 = beatToX(clip.startBeat);
    if (!(x0 <= W)) continue;
    const end = clipEnd(clip);
    const x1 = beatToX(end);
    if (!(x1 >= 0)) continue;
    shown.push({ clip, row, x0, x1 });
    from = Math.min(from, clip.startBeat);
    to = Math.max(to, end);
  }
  if (!shown.length) return;
  const tracksShown = new Set(shown.map((s) => s.clip.trackId));
  const near = state.clips.filter((c) => tracksShown.has(c.trackId) && c.startBeat < to && clipEnd(c) > from);
  const envelopes = trackEnvelopes(near);
  // A clip drawn without a clip region of its own leaves its styles set.
  ctx.save();
  for (const { clip, row, x0, x1 } of shown) drawClip(ctx, clip, row.track, x0, x1, row.y, W, envelopes.get(clip), solo);
  ctx.restore();
}

function drawDropGhost(ctx) {
  const ghost = view.dropGhost;
  const y = rowY(ghost.row);
  const h = trackH(ghost.row);
  const x0 = beatToX(ghost.beat);
  const x1 = beatToX(ghost.beat + ghost.beats);
  ctx.fillStyle = 'rgba(79,179,255,0.18)';
  ctx.fillRect(x0, y + 3, x1 - x0, h - 6);
  ctx.setLineDash([5, 4]);
  ctx.strokeStyle = '#4fb3ff';
  ctx.lineWidth = 1;
  ctx.strokeRect(x0 + 0.5, y + 3.5, x1 - x0 - 1, h - 7);
  ctx.setLineDash([]);
}

function drawSplitPreview(ctx) {
  const { x, y, alt } = view.hover;
  const hit = hitTest(x, y);
  if (!hit) return;
  const row = state.tracks.findIndex((t) => t.id === hit.clip.trackId);
  const top = rowY(row);
  const lx = crisp(beatToX(snap(xToBeat(x), alt)));
  ctx.beginPath();
  ctx.moveTo(lx, top + 2);
  ctx.lineTo(lx, top + trackH(row) - 2);
  ctx.setLineDash([4, 3]);
  ctx.strokeStyle = '#fff';
  ctx.lineWidth = 1;
  ctx.stroke();
  ctx.setLineDash([]);
}

function outlinedBox(ctx, x0, y0, x1, y1, fill, outline) {
  const left = Math.min(x0, x1);
  const top = Math.min(y0, y1);
  const w = Math.abs(x1 - x0);
  const h = Math.abs(y1 - y0);
  ctx.fillStyle = fill;
  ctx.fillRect(left, top, w, h);
  ctx.strokeStyle = outline;
  ctx.lineWidth = 1;
  ctx.strokeRect(left + 0.5, top + 0.5, Math.max(0, w - 1), Math.max(0, h - 1));
}

export function drawTimeline(canvas = timelineCanvas(), ctx = canvas.getContext('2d')) {
  const [W, H] = sizeCanvas(canvas, ctx);
  const rows = visibleRows(H);
  // Lanes are opaque, so the background is only filled where no lane covers it.
  const lanesEnd = Math.max(0, trackTop(state.tracks.length) - view.scrollY);
  if (lanesEnd < H) {
    ctx.fillStyle = '#16181d';
    ctx.fillRect(0, lanesEnd, W, H - lanesEnd);
  }
  for (const { track, index, y, h } of rows.values()) {
    ctx.fillStyle = track.id === editor.focusTrackId ? '#1d2129' : index % 2 ? '#191c22' : '#1b1e25';
    ctx.fillRect(0, y, W, h);
    const hovered = view.resizeHover === index;
    ctx.fillStyle = hovered ? '#4fb3ff' : '#262a33';
    ctx.fillRect(0, y + h - (hovered ? 2 : 1), W, hovered ? 2 : 1);
  }
  drawGrid(ctx, W, H);
  const loop = editor.loop;
  if (loop.end > loop.start) {
    ctx.fillStyle = loop.on ? 'rgba(255,181,71,0.07)' : 'rgba(255,255,255,0.025)';
    ctx.fillRect(beatToX(loop.start), 0, beatToX(loop.end) - beatToX(loop.start), H);
  }
  dashedLines(ctx, state.markers.map((m) => m.beat), W, H, 'rgba(232,145,58,0.55)');
  dashedLines(ctx, state.tempos.map((t) => t.beat), W, H, 'rgba(155,108,240,0.6)');
  drawClips(ctx, rows, W);
  drawLiveTake(ctx, W, H);
  if (view.dropGhost) drawDropGhost(ctx);
  if (editor.tool === 'split' && view.hover && !view.drag) drawSplitPreview(ctx);
  drawEnvelopes(ctx, W, H);
  if (view.trackMoveLine != null) {
    ctx.fillStyle = '#4fb3ff';
    ctx.fillRect(0, view.trackMoveLine - 1, W, 3);
  }
  const sel = editor.timeSelection;
  if (sel.end > sel.start) {
    const x0 = Math.max(-1, beatToX(sel.start));
    const x1 = Math.min(W + 1, beatToX(sel.end));
    if (x1 > x0) outlinedBox(ctx, x0, 0, x1, H, 'rgba(79,179,255,0.13)', '#4fb3ff');
  }
  const drag = view.drag;
  if (drag?.type === 'marquee' && drag.moved) {
    outlinedBox(ctx, drag.startX, drag.startY, drag.x1, drag.y1, 'rgba(79,179,255,0.12)', 'rgba(79,179,255,0.9)');
  }
  const cx = beatToX(projectCursorBeat());
  if (cx >= 0 && cx <= W) {
    ctx.fillStyle = '#ff5f6d';
    fullLine(ctx, cx, H);
  }
}
