// The mix in slices for the encoders: consecutive ranges cut from the channels as they are, or
// from a mastering pass run out of them, hold exactly those frames of the mix.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { DSP } from '../../../page/dsp.js';
import { mixSlices, SliceCursor } from '../../../page/app/export/mix-slices.js';
import { program } from '../support/signals.js';

const RATE = 44100;

// Each range of the cursor over `slices`, joined.
function rangesOf(slices, ranges) {
  const cursor = new SliceCursor(slices);
  try {
    return ranges.map(([from, to]) => {
      const joined = [new Float32Array(to - from), new Float32Array(to - from)];
      let at = 0;
      for (const slice of cursor.range(from, to)) {
        slice.forEach((channel, c) => joined[c].set(channel, at));
        at += slice[0].length;
      }
      assert.equal(at, to - from, `frames of ${from}..${to}`);
      return joined;
    });
  } finally {
    cursor.close();
  }
}

test('ranges of the mix, with a gap before the first and cut anywhere, hold those frames of it, as they are or mastered', () => {
  const mix = program(RATE, 2, 60, 31, -8);
  const frames = mix[0].length;
  const ranges = [[22050, 1036801], [1036801, 1036802], [1036802, 2100000], [2100000, frames]];
  const mastered = mix.map((channel) => channel.slice());
  DSP.masteringPasses(mastered, RATE).apply(3, -1.2);
  const cases = [
    ['as it is', null, mix],
    ['through the plan\u2019s last pass', { settings: [3, -1.2] }, mastered],
  ];
  for (const [what, plan, expected] of cases) {
    const got = rangesOf(mixSlices(mix, RATE, plan), ranges);
    ranges.forEach(([from, to], i) => {
      for (let c = 0; c < 2; c++) assert.deepEqual(got[i][c], expected[c].subarray(from, to), `${what}: ${from}..${to}`);
    });
  }
  assert.deepEqual(mix, program(RATE, 2, 60, 31, -8), 'the mix stays as it was');
});
