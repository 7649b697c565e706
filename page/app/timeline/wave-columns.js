// The waveform of a clip as one height per visible pixel column: the loudest peak of the file
// time the column covers, scaled by the clip gain and fades at the column's centre.
import { PEAK_RATE } from '../arrange/model.js';
import { xToBeat } from '../ui/geometry.js';
import { clipGainAt, envAt } from '../arrange/envelopes.js';
import { clipSrcAt } from '../arrange/source-timing.js';
import { peakMax } from './peak-pyramid.js';

// Calls put(x, level) with level in 0..1 for every whole column from max(floor(x0), 0) up to,
// not including, min(ceil(x1), W).
export function forEachWaveColumn(clip, src, env, x0, x1, W, put) {
  const peaks = src.peaks;
  const first = Math.max(Math.floor(x0), 0);
  const last = Math.min(Math.ceil(x1), W);
  const mirror = 2 * clip.offset + clip.length;
  const fileTime = (x) => {
    const t = clipSrcAt(clip, xToBeat(x));
    return clip.reverse ? mirror - t : t;
  };
  let left = fileTime(first);
  for (let x = first; x < last; x++) {
    const right = fileTime(x + 1);
    const i0 = Math.floor(Math.min(left, right) * PEAK_RATE);
    const i1 = Math.max(i0 + 1, Math.floor(Math.max(left, right) * PEAK_RATE));
    const centre = xToBeat(x + 0.5);
    const level = peakMax(peaks, i0, i1) * clipGainAt(clip, centre) * envAt(clip, env, centre);
    put(x, Math.min(1, level));
    left = right;
  }
}
