// The live take's waveform: one bar per pixel column, the loudest bin whose capture time falls in
// the column. Each frame measures only the columns completed since the last one. Completed bars
// are painted, BATCH at a time, into kept tiles of CHUNK columns that every frame copies: copying
// is far cheaper to rasterise than hundreds of bars, and a tile changed seldom is seldom copied
// afresh by the canvas. The bars not yet on a tile and the column still filling are drawn as
// bars. All is measured afresh when the zoom, the scroll, the tempo map, the take's placement,
// the lane or the pixel ratio change.
import { PEAK_RATE } from '../arrange/model.js';
import { beatToSec, tempoSegs } from '../arrange/tempo-map.js';
import { xToBeat } from '../ui/geometry.js';
import { copyTile, pixelTile } from './pixel-tile.js';
import { view } from '../ui/view.js';

const CHUNK = 512;
const BATCH = 16;
const BAR_COLOUR = '#ff8a9a';

let kept = null;

// What the bars depend on; x0 is the take's first column on screen.
function waveKey(take, x0, mid, half) {
  return {
    take, peaks: take.peaks, x0, mid, half, ratio: window.devicePixelRatio || 1,
    pxPerBeat: view.pxPerBeat, scrollX: view.scrollX, segs: tempoSegs(),
    offset: take.t0 + take.latency - beatToSec(take.b0) - take.startAt,
  };
}

const sameKey = (a, b) => Object.keys(a).every((name) => a[name] === b[name]);

function freshWave(key) {
  const binAt = (x) => Math.floor((beatToSec(xToBeat(x)) + key.offset) * PEAK_RATE);
  // a bar is at least 1 px high, even in a lane lower than that
  const reach = Math.max(1, key.half);
  return { key, binAt, reach, tiles: [], bars: [], x: key.x0 };
}

// Bars are drawn around y = 0.
function drawBar(ctx, x, h) {
  ctx.fillRect(x, -h, 1, 2 * h);
}

// The drawing context of the tile that holds column x, drawing in the page's columns around the
// wave's middle line.
function tileFor(wave, x) {
  const index = Math.floor((x - wave.key.x0) / CHUNK);
  if (!wave.tiles[index]) {
    const { x0, mid, ratio } = wave.key;
    const left = x0 + index * CHUNK;
    const tile = pixelTile(left, mid - wave.reach, CHUNK, 2 * wave.reach, ratio);
    tile.ctx.translate(-left, wave.reach);
    tile.ctx.fillStyle = BAR_COLOUR;
    wave.tiles[index] = tile;
  }
  return wave.tiles[index].ctx;
}

// Keeps the bars of the complete columns before x1; answers the bar of the column still filling,
// or null. Zoomed in further than a bin a column, neighbouring columns show the same bin.
function extend(wave, x1) {
  const { peaks, half } = wave.key;
  while (wave.x < x1) {
    const from = Math.max(0, wave.binAt(wave.x));
    if (from >= peaks.length) break;
    const end = Math.max(from + 1, wave.binAt(wave.x + 1));
    const to = Math.min(peaks.length, end);
    let peak = 0;
    for (let i = from; i < to; i++) if (peaks[i] > peak) peak = peaks[i];
    const bar = { x: wave.x, h: Math.max(1, Math.min(1, peak) * half) };
    if (end > peaks.length) return bar;
    wave.bars.push(bar);
    if (wave.bars.length === BATCH) {
      for (const done of wave.bars) drawBar(tileFor(wave, done.x), done.x, done.h);
      wave.bars = [];
    }
    wave.x++;
  }
  return null;
}

// Draws the take's bars in columns x0 up to x1 around the line at y = mid.
export function drawLiveWave(ctx, take, x0, x1, mid, half) {
  const key = waveKey(take, x0, mid, half);
  if (!kept || !sameKey(kept.key, key)) kept = freshWave(key);
  const filling = extend(kept, x1);
  for (const tile of kept.tiles) copyTile(ctx, tile);
  ctx.save();
  ctx.translate(0, mid);
  ctx.fillStyle = BAR_COLOUR;
  for (const bar of filling ? [...kept.bars, filling] : kept.bars) drawBar(ctx, bar.x, bar.h);
  ctx.restore();
}
