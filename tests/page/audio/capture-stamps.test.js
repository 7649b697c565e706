// A capture whose samples carry their frame numbers, delivered in 128-frame blocks with the
// faults of the web view's hand-over: it comes back with every frame where its number says.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { BLOCK_FRAMES, STAMP_SPAN, restoreCapture } from '../../../page/app/audio/capture-stamps.js';
import { delivered, frameCount, run, sound, stamped } from '../support/stamped-capture.js';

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

// Room for every capture below.
const LIMIT = 1000 * BLOCK_FRAMES;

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
    const restored = restoreCapture(delivered(left, right, [order, rightOrder]), LIMIT);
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
  const restored = restoreCapture(delivered(channel, channel, [run(12), run(12)]), LIMIT);
  assert.equal(restored.first, first);
  assert.deepEqual(joined(restored.chunks, 0), channel);
});

test('a capture without stamps, as a browser delivers it, is left to the reported latency', () => {
  const plain = Float32Array.from({ length: 40 * BLOCK_FRAMES }, (_, i) => Math.sin(i * 0.01));
  assert.equal(restoreCapture([[plain, plain]], LIMIT), null);
  const silence = new Float32Array(8 * BLOCK_FRAMES);
  assert.equal(restoreCapture([[silence, silence]], LIMIT), null);
});

// Blocks of 128 frames, block k stamped from `firstOf(k)`, as both channels deliver them.
function blocksStamped(count, firstOf) {
  const channel = new Float32Array(count * BLOCK_FRAMES);
  for (let k = 0; k < count; k++) channel.set(sound(firstOf(k), BLOCK_FRAMES, 0), k * BLOCK_FRAMES);
  return channel;
}

test('stamps that cannot be true leave the capture to the reported latency, never a longer take', () => {
  const FIRST = 9_000_000;
  const BLOCKS = 64;
  const frames = BLOCKS * BLOCK_FRAMES;
  const inRow = (leapAt, by) => (k) => FIRST + k * BLOCK_FRAMES + (k >= leapAt ? by : 0);
  const plain = Float32Array.from({ length: frames }, (_, i) => 0.25 + 0.5 * Math.sin(i * 0.37 + 1));
  const cases = [
    // the stamps leap a minute ahead halfway and run on from there
    { name: 'a leap ahead', left: blocksStamped(BLOCKS, inRow(32, 60 * 48000)), limit: 2 * frames },
    // every block claims almost four minutes of frames missing before it
    { name: 'a leap before every block', left: blocksStamped(BLOCKS, (k) => FIRST + k * (BLOCK_FRAMES + 11_000_000)), limit: 2 * frames },
    { name: 'a leap back of a second', left: blocksStamped(BLOCKS, inRow(32, -48000)), limit: 2 * frames },
    // frames that never came, one frame more than the room left for them
    { name: 'a gap longer than the room left', left: blocksStamped(BLOCKS, inRow(32, 4096)), limit: frames + 4095 },
    { name: 'a right channel without stamps', left: blocksStamped(BLOCKS, inRow(BLOCKS, 0)), right: plain, limit: 2 * frames },
  ];
  for (const { name, left, right = left, limit } of cases) {
    assert.equal(restoreCapture([[left, right]], limit), null, name);
  }
  const gapped = blocksStamped(BLOCKS, inRow(32, 4096));
  const fits = restoreCapture([[gapped, gapped]], frames + 4096);
  assert.equal(frameCount(fits.chunks), frames + 4096, 'a gap that fits the room is silence');
});
