// The live take's waveform: one bar per pixel column, the loudest bin whose capture time falls in
// the column. Each frame measures only the columns completed since the last one. Completed
// columns are kept as bars, gathered CHUNK at a time into paths that never change again, so a
// frame draws a few paths and at most CHUNK single bars; all is measured afresh when the zoom, the
// scroll, the tempo map, the take's placement or the lane's height change.
import { PEAK_RATE } from '../arrange/model.js';
import { beatToSec, tempoSegs } from '../arrange/tempo-map.js';
import { xToBeat } from './geometry.js';
import { view } from './view.js';

const CHUNK = 32;

let kept = null;

// What the bars depend on; x0 is the take's first column on screen.
function waveKey(take, x0, half) {
  return {
    take, peaks: take.peaks, x0, half, pxPerBeat: view.pxPerBeat, scrollX: view.scrollX, segs: tempoSegs(),
    offset: take.t0 + take.latency - beatToSec(take.b0) - take.startAt,
  };
}

const sameKey = (a, b) => Object.keys(a).every((name) => a[name] === b[name]);

function freshWave(key) {
  const binAt = (x) => Math.floor((beatToSec(xToBeat(x)) + key.offset) * PEAK_RATE);
  return { key, binAt, chunks: [], bars: [], x: key.x0, from: Math.max(0, binAt(key.x0)) };
}

// Bars are drawn around y = 0.
function chunkPath(bars) {
  const path = new Path2D();
  for (const bar of bars) path.rect(bar.x, -bar.h, 1, 2 * bar.h);
  return path;
}

// Keeps the bars of the complete columns before x1; answers the bar of the column still filling,
// or null.
function extend(wave, x1) {
  const { peaks, half } = wave.key;
  while (wave.x < x1 && wave.from < peaks.length) {
    const end = Math.max(wave.from + 1, wave.binAt(wave.x + 1));
    const to = Math.min(peaks.length, end);
    let peak = 0;
    for (let i = wave.from; i < to; i++) if (peaks[i] > peak) peak = peaks[i];
    const bar = { x: wave.x, h: Math.max(1, Math.min(1, peak) * half) };
    if (end > peaks.length) return bar;
    wave.bars.push(bar);
    if (wave.bars.length === CHUNK) {
      wave.chunks.push(chunkPath(wave.bars));
      wave.bars = [];
    }
    wave.x++;
    wave.from = to;
  }
  return null;
}

// Draws the take's bars in columns x0 up to x1 around the line at y = mid.
export function drawLiveWave(ctx, take, x0, x1, mid, half) {
  const key = waveKey(take, x0, half);
  if (!kept || !sameKey(kept.key, key)) kept = freshWave(key);
  const filling = extend(kept, x1);
  ctx.save();
  ctx.translate(0, mid);
  ctx.fillStyle = '#ff8a9a';
  for (const path of kept.chunks) ctx.fill(path);
  for (const bar of filling ? [...kept.bars, filling] : kept.bars) ctx.fillRect(bar.x, -bar.h, 1, 2 * bar.h);
  ctx.restore();
}
