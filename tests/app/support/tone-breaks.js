// Where a steady tone heard through the sound server breaks. A pure tone obeys
// x[n+1] = 2 cos(w) x[n] - x[n-1] to float precision, so any gap, skipped or repeated stretch,
// however short, shows as a sample the recurrence misses. A dropout of the starved sink is told
// apart: silence in place of the tone, the tone after it on time.

// A run of exact silence this long inside the tone is a dropout or a break.
const DROPOUT_FRAMES = 16;
// Samples of the tone either side of a silence that tell where the tone stands.
const FIT_FRAMES = 64;

// `miss` is how far a sample may lie off the recurrence: float rounding stays near 1e-7, a tone
// the sound server resampled near 1e-3.
export function toneChecks(hz, rate, miss) {
  const w = (2 * Math.PI * hz) / rate;
  const twiceCos = 2 * Math.cos(w);

  // The runs of silence in `left` between `from` and `to`, as [start, end) frames.
  function silences(left, from, to) {
    const runs = [];
    for (let i = from; i < to; i++) {
      if (left[i] !== 0) continue;
      let end = i;
      while (end < to && left[end] === 0) end++;
      if (end - i >= DROPOUT_FRAMES) runs.push([i, end]);
      i = end;
    }
    return runs;
  }

  // Whether the tone after the silence [start, end) is where the tone before it would be by then:
  // the tone fitted just before the silence, carried over it, lands on the samples just after it.
  function onTime(left, [start, end]) {
    if (start - FIT_FRAMES < 0 || end + FIT_FRAMES > left.length) return false;
    let [cc, ss, cs, yc, ys] = [0, 0, 0, 0, 0];
    for (let n = start - FIT_FRAMES; n < start; n++) {
      const [c, si] = [Math.cos(w * n), Math.sin(w * n)];
      [cc, ss, cs, yc, ys] = [cc + c * c, ss + si * si, cs + c * si, yc + left[n] * c, ys + left[n] * si];
    }
    const det = cc * ss - cs * cs;
    const [C, S] = [(yc * ss - ys * cs) / det, (ys * cc - yc * cs) / det];
    for (let n = end; n < end + FIT_FRAMES; n++) {
      if (Math.abs(C * Math.cos(w * n) + S * Math.sin(w * n) - left[n]) > miss) return false;
    }
    return true;
  }

  // The frames, between `from` and `to`, where the tone breaks, other than at the edges of the
  // dropouts.
  function toneBreaks(left, from, to, dropouts) {
    const breaks = [];
    for (let i = from + 1; i < to - 1; i++) {
      if (Math.abs(left[i + 1] - twiceCos * left[i] + left[i - 1]) <= miss) continue;
      if (!dropouts.some(([start, end]) => i >= start - 1 && i <= end)) breaks.push(i);
    }
    return breaks;
  }

  // The tone between `from` and `to`: its dropouts (kept to their time) and the silences and
  // breaks that are faults, as frames.
  function judge(left, from, to) {
    const runs = silences(left, from, to);
    const dropouts = runs.filter((run) => onTime(left, run));
    const late = runs.filter((run) => !dropouts.includes(run)).map(([start]) => start);
    return { dropouts, late, breaks: toneBreaks(left, from, to, dropouts) };
  }

  return { judge };
}
