// The Beatmapper's two canvases: the zoomed waveform with the map's beats and bar lines, and
// the overview strip of the whole song.
import { state } from '../arrange/model.js';
import { pinTiming } from '../arrange/source-timing.js';
import { previewPosition } from './click-preview.js';
import { beatAtTime, bm, timeOfBeat } from './beatmap.js';
import { sizeCanvas } from '../ui/canvas.js';
import { barTimesBetween, drawnMap, isPinnedBar } from './drawn-map.js';
import { $ } from '../ui/dom.js';

const BG = '#12141a';
const MAX_SAMPLES_PER_COLUMN = 400;
const SCAN_RUN = 64;
const LINE_TOP = 16;
// Beat lines closer than this, and bar labels closer than the label room, are left out, so a
// whole song in view stays readable and quick to draw.
const MIN_BEAT_GAP_PX = 3;
const MIN_LABEL_GAP_PX = 44;

export const xOfTime = (t, W) => ((t - bm.view.start) / bm.view.span) * W;
export const timeOfX = (x, W) => bm.view.start + (x / W) * bm.view.span;

// Up to about 400 samples of a column are examined, in runs of 64 neighbours (a few cache lines)
// spread across it: a long file in view stays cheap however many samples a column covers.
function columnRange(data0, data1, from, to) {
  const runs = MAX_SAMPLES_PER_COLUMN / SCAN_RUN;
  const stride = to - from <= MAX_SAMPLES_PER_COLUMN ? SCAN_RUN : Math.floor((to - from) / runs);
  let lo = 0;
  let hi = 0;
  for (let run = from; run < to; run += stride) {
    for (let i = run, e = Math.min(to, run + SCAN_RUN); i < e; i++) {
      const v = data1 ? (data0[i] + data1[i]) / 2 : data0[i];
      if (v < lo) lo = v;
      else if (v > hi) hi = v;
    }
  }
  return [lo, hi];
}

// The wave's path, kept while the file, the view and the canvas size stay the same: dragging bar
// lines or playing redraws the same wave.
const waveCache = { buf: null, start: NaN, span: NaN, W: 0, H: 0, path: null };

function wavePath(W, H) {
  const buf = bm.buf;
  const { start, span } = bm.view;
  const kept = waveCache;
  if (kept.buf === buf && kept.start === start && kept.span === span && kept.W === W && kept.H === H) return kept.path;
  const data0 = buf.getChannelData(0);
  const data1 = buf.numberOfChannels > 1 ? buf.getChannelData(1) : null;
  const sr = buf.sampleRate;
  const mid = H / 2 + 8;
  const amp = H / 2 - 14;
  const perColumn = (span * sr) / W;
  const first = start * sr;
  const wave = new Path2D();
  for (let x = 0; x < W; x++) {
    const from = Math.max(0, Math.floor(first + x * perColumn));
    const to = Math.min(data0.length, Math.max(from + 1, Math.floor(first + (x + 1) * perColumn)));
    if (from >= data0.length) break;
    const [lo, hi] = columnRange(data0, data1, from, to);
    const y0 = mid - hi * amp;
    wave.rect(x, y0, 1, Math.max(1, mid - lo * amp - y0));
  }
  Object.assign(kept, { buf, start, span, W, H, path: wave });
  return wave;
}

function drawWave(ctx, W, H) {
  ctx.fillStyle = '#4fb3ff';
  ctx.fill(wavePath(W, H));
}

// Vertical lines of one look, gathered into one path; a line on the pixel of the one before
// would look the same and is left out.
function lineBatch(width, top, height) {
  const path = new Path2D();
  let lastX = NaN;
  return {
    path,
    add(x) {
      const at = Math.round(x - width / 2);
      if (at === lastX) return false;
      lastX = at;
      path.rect(at, top, width, height);
      return true;
    },
  };
}

// Bars before the first downbeat count down with a minus sign: −1, −2 …
const barLabel = (beat, bpb) => (beat >= 0 ? `Bar ${beat / bpb + 1}` : `\u2212${-beat / bpb}`);

function drawBeats(ctx, W, H) {
  const map = drawnMap();
  const { timing } = map;
  const bpb = state.beatsPerBar;
  const end = bm.view.start + bm.view.span;
  const first = Math.ceil(beatAtTime(timing, bm.view.start) - 1e-9);
  const last = Math.floor(beatAtTime(timing, end) + 1e-9);
  const pxPerBeat = W / Math.max(1, last - first);
  const firstBar = Math.ceil(first / bpb) * bpb;
  const lineH = H - LINE_TOP;
  if (pxPerBeat >= MIN_BEAT_GAP_PX) {
    const beats = lineBatch(1, LINE_TOP, lineH);
    for (let beat = first; beat <= last; beat++) if (beat % bpb) beats.add(xOfTime(timeOfBeat(timing, beat), W));
    ctx.fillStyle = 'rgba(255,255,255,0.22)';
    ctx.fill(beats.path);
  }
  const plain = lineBatch(2, LINE_TOP, lineH);
  const pinned = lineBatch(2, LINE_TOP, lineH);
  const hot = lineBatch(3, LINE_TOP, lineH);
  const marks = new Path2D();
  let lastMarkX = -Infinity;
  const labels = [];
  const labelsShown = pxPerBeat * bpb >= MIN_LABEL_GAP_PX;
  const barTimes = barTimesBetween(map, firstBar, last);
  for (let bar = 0; bar < barTimes.length; bar++) {
    const beat = firstBar + bar * bpb;
    const x = xOfTime(barTimes[bar], W);
    const isPinned = isPinnedBar(map, beat);
    if (bm.hoverBeat === beat || bm.drag?.beat === beat) hot.add(x);
    else if (isPinned ? !pinned.add(x) : !plain.add(x)) continue;
    if (labelsShown) labels.push([barLabel(beat, bpb), x + 4]);
    // Triangles a pixel or two apart merge into one band, so only every few pixels gets one.
    if (isPinned && x - lastMarkX >= MIN_BEAT_GAP_PX) {
      lastMarkX = x;
      marks.moveTo(x - 5, LINE_TOP);
      marks.lineTo(x + 5, LINE_TOP);
      marks.lineTo(x, LINE_TOP + 7);
      marks.closePath();
    }
  }
  for (const [batch, color] of [[plain, 'rgba(255,181,71,0.75)'], [pinned, '#ffb547'], [hot, '#ffd27a']]) {
    ctx.fillStyle = color;
    ctx.fill(batch.path);
  }
  ctx.fillStyle = '#4fe0d0';
  ctx.fill(marks);
  ctx.fillStyle = '#ffb547';
  ctx.font = 'bold 11px "Segoe UI", system-ui, sans-serif';
  ctx.textBaseline = 'top';
  for (const [label, x] of labels) ctx.fillText(label, x, 2);
}

function clearedCanvas(selector) {
  const canvas = $(selector);
  const ctx = canvas.getContext('2d');
  const [W, H] = sizeCanvas(canvas, ctx);
  ctx.fillStyle = BG;
  ctx.fillRect(0, 0, W, H);
  return [ctx, W, H];
}

function drawZoom() {
  const [ctx, W, H] = clearedCanvas('#bmZoom');
  if (!W) return;
  drawWave(ctx, W, H);
  drawBeats(ctx, W, H);
  ctx.strokeStyle = 'rgba(255,255,255,0.7)';
  ctx.setLineDash([3, 3]);
  ctx.beginPath();
  const cx = Math.round(xOfTime(bm.cursor, W)) + 0.5;
  ctx.moveTo(cx, 0);
  ctx.lineTo(cx, H);
  ctx.stroke();
  ctx.setLineDash([]);
  const pos = previewPosition(bm);
  if (pos != null) {
    ctx.fillStyle = '#ff5f6d';
    ctx.fillRect(Math.round(xOfTime(pos, W)), 0, 2, H);
  }
  ctx.fillStyle = '#8b93a5';
  ctx.font = '10px monospace';
  ctx.textBaseline = 'bottom';
  ctx.fillText(`${bm.view.start.toFixed(2)} s`, 4, H - 2);
  const endText = `${(bm.view.start + bm.view.span).toFixed(2)} s`;
  ctx.fillText(endText, W - 4 - ctx.measureText(endText).width, H - 2);
}

// Each column the largest peak of its share; kept while the file and the width stay the same.
const overviewCache = { peaks: null, W: 0, columns: null };

function overviewColumns(peaks, W) {
  if (overviewCache.peaks === peaks && overviewCache.W === W) return overviewCache.columns;
  const columns = new Float32Array(W);
  const per = peaks.length / W;
  for (let x = 0; x < W; x++) {
    const from = Math.floor(x * per);
    const to = Math.min(peaks.length, Math.max(from + 1, Math.floor((x + 1) * per)));
    let m = 0;
    for (let i = from; i < to; i++) if (peaks[i] > m) m = peaks[i];
    columns[x] = m;
  }
  Object.assign(overviewCache, { peaks, W, columns });
  return columns;
}

// The tempo of each stretch between anchors as a step line, gathered per pixel column: each
// column draws the span of the steps and risers it holds, and neighbouring columns of the same
// span one rectangle, so the drawing follows the width however many anchors the map has.
function tempoSteps({ sorted, tempos }, W, H, duration) {
  const lo = Math.min(...tempos) - 0.5;
  const hi = Math.max(...tempos) + 0.5;
  const tops = new Float64Array(W).fill(Infinity);
  const bottoms = new Float64Array(W).fill(-Infinity);
  const cover = (x, y0, y1) => {
    if (x < 0 || x >= W) return;
    tops[x] = Math.min(tops[x], y0);
    bottoms[x] = Math.max(bottoms[x], y1);
  };
  let before = null;
  tempos.forEach((bpm, i) => {
    const y = H - ((bpm - lo) / (hi - lo)) * H;
    const x0 = Math.floor((sorted[i].t / duration) * W);
    const x1 = Math.min(W - 1, Math.floor((sorted[i + 1].t / duration) * W));
    cover(x0, Math.min(y, before ?? y), Math.max(y, before ?? y));
    for (let x = Math.max(0, x0 + 1); x <= x1; x++) cover(x, y, y);
    before = y;
  });
  const steps = new Path2D();
  for (let x = 0; x < W; ) {
    if (tops[x] > bottoms[x]) {
      x++;
      continue;
    }
    let end = x + 1;
    while (end < W && tops[end] === tops[x] && bottoms[end] === bottoms[x]) end++;
    steps.rect(x, tops[x] - 0.75, end - x, bottoms[x] - tops[x] + 1.5);
    x = end;
  }
  return steps;
}

function anchorTicks(values, W, duration) {
  const ticks = lineBatch(1, 0, 6);
  for (let i = 0; i < values.length; i += 2) ticks.add((values[i] / duration) * W + 0.5);
  return ticks.path;
}

// The overview's marks of the map, kept while the map, the file and the canvas size stay the same.
const mapMarksCache = { map: null, W: 0, H: 0, steps: null, ticks: null };

function mapMarks(W, H, duration) {
  const map = drawnMap();
  const kept = mapMarksCache;
  if (kept.map === map && kept.W === W && kept.H === H) return kept;
  const steps = map.sorted.length > 2 ? tempoSteps(map, W, H, duration) : null;
  return Object.assign(kept, { map, W, H, steps, ticks: anchorTicks(map.values, W, duration) });
}

function drawOverview() {
  const [ctx, W, H] = clearedCanvas('#bmOverview');
  const duration = bm.buf.duration;
  if (!W || !duration) return;
  const peaks = bm.src.peaks;
  if (peaks?.length) {
    const columns = overviewColumns(peaks, W);
    const wave = new Path2D();
    for (let x = 0; x < W; x++) {
      const h = columns[x] * (H / 2);
      wave.rect(x, H / 2 - h, 1, Math.max(1, 2 * h));
    }
    ctx.fillStyle = '#3a6f9a';
    ctx.fill(wave);
  }
  const { steps, ticks } = mapMarks(W, H, duration);
  if (steps) {
    ctx.fillStyle = '#ffd84f';
    ctx.fill(steps);
  }
  ctx.fillStyle = '#4fe0d0';
  ctx.fill(ticks);
  const x0 = (bm.view.start / duration) * W;
  const w = Math.max(3, (bm.view.span / duration) * W);
  ctx.strokeStyle = '#fff';
  ctx.lineWidth = 1;
  ctx.strokeRect(x0 + 0.5, 0.5, w - 1, H - 1);
  const pos = previewPosition(bm);
  if (pos != null) {
    ctx.fillStyle = '#ff5f6d';
    ctx.fillRect(Math.round((pos / duration) * W), 0, 1, H);
  }
}

// A drawing edits nothing, so the map is checked once for all its conversions.
export function bmDraw() {
  if (!bm.buf) return;
  pinTiming(true);
  try {
    drawZoom();
    drawOverview();
  } finally {
    pinTiming(false);
  }
}
