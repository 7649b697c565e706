// Mastering works through module memory a piece at a time: a long mix leaves the module's memory
// (which never shrinks) about where it was, so a mix of any length can be mastered, and every
// later export finds the memory the first one left.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { wasm } from '../../../page/dsp.js';
import { masterBuffer } from '../../../page/app/export/master.js';

const RATE = 44100;
const MINUTES = 4;

// A tone whose level moves between sections, so the gates and the limiter have work.
function longMix() {
  const frames = MINUTES * 60 * RATE;
  const left = new Float32Array(frames);
  for (let i = 0; i < frames; i++) {
    const level = 0.2 + 0.6 * (Math.floor(i / (7 * RATE)) % 3) / 2;
    left[i] = level * Math.sin((2 * Math.PI * 330 * i) / RATE) * (1 + 0.3 * Math.sin((2 * Math.PI * 2 * i) / RATE));
  }
  return [left, left.map((x) => 0.9 * x)];
}

test(`mastering ${MINUTES} minutes grows module memory by no more than a few pieces`, async () => {
  const before = wasm.exports.memory.buffer.byteLength;
  const mix = longMix();
  const result = await masterBuffer(mix, RATE, 'loud', 'punchy');
  assert.ok(Math.abs(result.after - -11) < 0.1, JSON.stringify(result));
  const grown = wasm.exports.memory.buffer.byteLength - before;
  // the mix is 85 MB; copies of it in the module would grow it by far more than this
  assert.ok(grown <= 8 * 2 ** 20, `module memory grew by ${(grown / 2 ** 20).toFixed(1)} MiB`);
});
