// A capture whose samples carry their frame numbers, delivered in 128-frame blocks with the
// faults of the web view's hand-over: it comes back with every frame where its number says.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { BLOCK_FRAMES, STAMP_SPAN, restoreCapture } from '../../../page/app/audio/capture-stamps.js';

const CHUNK_BLOCKS = 32;

// The platform's stamp: frame f holds bit f % 32 of the word f / 32 in its lowest bit.
function stamped(samples, first) {
  const bits = new Uint32Array(samples.buffer);
  for (let i = 0; i < samples.length; i++) {
    const frame = (first + i) % STAMP_SPAN;
    const word = Math.floor(frame / 32) % 2 ** 32;
    bits[i] = (bits[i] & ~1) | (Math.floor(word / 2 ** (frame % 32)) & 1);
  }
  return samples;
}

// A captured channel: frames `first` on, each a value of its own.
const sound = (first, frames, channel) =>
  stamped(Float32Array.from({ length: frames }, (_, i) => 0.25 + 0.5 * Math.sin((first + i) * 0.37 + channel)), first);

// What the context delivers: `orders` lists for each channel, block by block, either the index of the capture's block it
// copies or null for a silent block (both channels deliver as many); blocks are grouped into chunks as the capture node posts them.
function delivered(left, right, orders) {
  const blocks = [left, right].map((channel, c) =>
    orders[c].map((k) => (k == null ? new Float32Array(BLOCK_FRAMES) : channel.slice(k * BLOCK_FRAMES, (k + 1) * BLOCK_FRAMES))));
  const chunks = [];
  for (let at = 0; at < blocks[0].length; at += CHUNK_BLOCKS) {
    chunks.push(blocks.map((list) => {
      const part = list.slice(at, at + CHUNK_BLOCKS);
      const out = new Float32Array(part.length * BLOCK_FRAMES);
      part.forEach((block, i) => out.set(block, i * BLOCK_FRAMES));
      return out;
    }));
  }
  return chunks;
}

// The capture's blocks `from` on, with the blocks in `missing` silent.
function expected(channel, from, count, missing = []) {
  const out = new Float32Array(count * BLOCK_FRAMES);
  for (let k = from; k < from + count; k++) {
    if (!missing.includes(k)) out.set(channel.subarray(k * BLOCK_FRAMES, (k + 1) * BLOCK_FRAMES), (k - from) * BLOCK_FRAMES);
  }
  return out;
}

const joined = (chunks, c) => {
  const out = new Float32Array(chunks.reduce((n, chunk) => n + chunk[c].length, 0));
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk[c], at);
    at += chunk[c].length;
  }
  return out;
};

const run = (n) => Array.from({ length: n }, (_, k) => k);

test('a capture put right by its stamps: each frame where its number says', () => {
  const BLOCKS = 80;
  const FIRST = 1_523_456_789;
  const left = sound(FIRST, (BLOCKS + 1) * BLOCK_FRAMES, 0);
  const right = sound(FIRST, (BLOCKS + 1) * BLOCK_FRAMES, 1);
  const straight = run(BLOCKS);
  const cases = [
    { name: 'delivered whole', left: straight, want: { from: 0, count: BLOCKS } },
    { name: 'silence before the first frame came', left: [null, null, null, ...straight], want: { from: 0, count: BLOCKS } },
    { name: 'a block taken twice', left: [...run(40), 39, ...run(40).map((k) => k + 40)], want: { from: 0, count: BLOCKS } },
    { name: 'silence put in where the hand-over ran dry', left: [...run(40), null, null, ...run(40).map((k) => k + 40)], want: { from: 0, count: BLOCKS } },
    { name: 'frames that never came', left: [...run(40), ...run(38).map((k) => k + 42)], want: { from: 0, count: BLOCKS, missing: [40, 41] } },
    // the right channel's last block is still to come when the take ends
    { name: 'the right channel ran dry once more than the left', left: run(BLOCKS + 1), right: [...run(10), null, ...run(70).map((k) => k + 10)], want: { from: 0, count: BLOCKS + 1, rightMissing: [BLOCKS] } },
    { name: 'the right channel lost its first block', left: straight, right: [null, ...run(79).map((k) => k + 1)], want: { from: 0, count: BLOCKS, rightMissing: [0] } },
  ];
  for (const { name, left: order, right: rightOrder = order, want } of cases) {
    const restored = restoreCapture(delivered(left, right, [order, rightOrder]));
    assert.ok(restored, name);
    assert.equal(restored.first, FIRST + want.from * BLOCK_FRAMES, `${name}: the first frame's stamp`);
    assert.ok(restored.chunks.every(([L, R]) => L.length === R.length), `${name}: both channels in step`);
    assert.deepEqual(joined(restored.chunks, 0), expected(left, want.from, want.count, want.missing), `${name}: left`);
    assert.deepEqual(joined(restored.chunks, 1), expected(right, want.from, want.count, want.rightMissing ?? want.missing), `${name}: right`);
  }
});

test('stamps carry on across the end of their span', () => {
  const first = STAMP_SPAN - 5 * BLOCK_FRAMES - 7;
  const frames = 12 * BLOCK_FRAMES;
  const channel = stamped(Float32Array.from({ length: frames }, (_, i) => Math.cos(i)), first);
  const restored = restoreCapture(delivered(channel, channel, [run(12), run(12)]));
  assert.equal(restored.first, first);
  assert.deepEqual(joined(restored.chunks, 0), channel);
});

test('a capture without stamps, as a browser delivers it, is left to the reported latency', () => {
  const plain = Float32Array.from({ length: 40 * BLOCK_FRAMES }, (_, i) => Math.sin(i * 0.01));
  assert.equal(restoreCapture([[plain, plain]]), null);
  const silence = new Float32Array(8 * BLOCK_FRAMES);
  assert.equal(restoreCapture([[silence, silence]]), null);
});
