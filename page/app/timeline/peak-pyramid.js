// The largest waveform peak over any run of bins in logarithmic time: level k holds the maxima of
// aligned runs of 2^k bins, so a zoomed-out column reads a few entries instead of thousands.
// Maxima are copied, never computed, so the answer is exactly the plain scan's.

const pyramids = new WeakMap();

function buildLevels(peaks) {
  const levels = [peaks];
  let below = peaks;
  while (below.length > 1) {
    const level = new Float32Array(Math.ceil(below.length / 2));
    for (let j = 0; j < level.length; j++) {
      const a = below[2 * j];
      const b = 2 * j + 1 < below.length ? below[2 * j + 1] : a;
      level[j] = a > b ? a : b;
    }
    levels.push(level);
    below = level;
  }
  return levels;
}

export function peakPyramid(peaks) {
  let levels = pyramids.get(peaks);
  if (!levels) pyramids.set(peaks, (levels = buildLevels(peaks)));
  return levels;
}

// Largest peak in bins i0 (inclusive) to i1 (exclusive); bins outside the array count as 0.
export function peakMax(peaks, i0, i1) {
  const n = peaks.length;
  let max = i0 < 0 || i1 > n ? 0 : -Infinity;
  let lo = Math.max(0, i0);
  let hi = Math.min(n, i1);
  if (lo >= hi) return max === -Infinity ? 0 : max;
  if (hi - lo <= 8) {
    for (let i = lo; i < hi; i++) if (peaks[i] > max) max = peaks[i];
    return max;
  }
  const levels = peakPyramid(peaks);
  for (let k = 0; lo < hi; k++) {
    const level = levels[k];
    if (lo & 1) {
      if (level[lo] > max) max = level[lo];
      lo++;
    }
    if (hi & 1) {
      hi--;
      if (level[hi] > max) max = level[hi];
    }
    lo >>= 1;
    hi >>= 1;
  }
  return max;
}
