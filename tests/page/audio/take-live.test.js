// A running take as its blocks come in: where the platform stamps the capture and tells when it
// was heard, the live waveform and its latency put every sound where the finished take will lay
// it; a capture without stamps, or with stamps that cannot be true, is shown as it came.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { PEAK_RATE } from '../../../page/app/arrange/model.js';
import { placeByHeardAnswers } from '../../../page/app/audio/capture-placement.js';
import { BLOCK_FRAMES } from '../../../page/app/audio/capture-stamps.js';
import { freshLevels } from '../../../page/app/audio/take-level.js';
import { addLiveBlock, freshLive, heardUntil } from '../../../page/app/audio/take-live.js';
import { delivered, frameCount, run, stamped } from '../support/stamped-capture.js';

const RATE = 48000;
const FIRST = 3_000_000;
const BLOCKS = 1500;
const START_AT = 4;
const REPORTED = 0.03;
const LATENCY = 0.25;
const CLICK_EVERY = 12000;

// Quiet, with a click every quarter of a second.
const clicks = () => stamped(Float32Array.from({ length: BLOCKS * BLOCK_FRAMES }, (_, i) => (i % CLICK_EVERY ? 0.01 : 0.9)), FIRST);
const heardAt = (stamp) => START_AT - LATENCY + (stamp - FIRST) / RATE;
// Two silent blocks first, and every 40th block taken twice.
const order = [null, null, ...run(BLOCKS).flatMap((k) => (k % 40 === 39 ? [k, k] : [k]))];

// The take after its blocks came in at the pace of the audio clock.
function runTake(chunks, heard = heardAt) {
  const take = { chunks: [], startAt: null, latency: REPORTED, reportedLatency: REPORTED, live: freshLive(RATE, heard), ...freshLevels() };
  let frames = 0;
  for (const [L, R] of chunks) {
    take.chunks.push([L, R]);
    take.startAt ??= START_AT;
    frames += L.length;
    addLiveBlock(take, L, R, START_AT + frames / RATE);
  }
  return take;
}

test('a stamped take is drawn where it will land: every click at its heard time, the latency as the finish finds it', () => {
  const channel = clicks();
  const take = runTake(delivered(channel, channel, [order, order]));
  // where the drawing puts the bins that hold a click
  const drawn = take.peaks.flatMap((peak, bin) => (peak > 0.5 ? [START_AT + bin / PEAK_RATE - take.latency] : []));
  const heard = run(BLOCKS * BLOCK_FRAMES / CLICK_EVERY).map((k) => heardAt(FIRST + k * CLICK_EVERY));
  assert.equal(drawn.length, heard.length, 'one bin per click');
  drawn.forEach((t, k) => assert.ok(Math.abs(t - heard[k]) <= 1 / PEAK_RATE, `click ${k} drawn at ${t}, heard at ${heard[k]}`));
  const finished = placeByHeardAnswers(take, { rate: RATE, stopTime: START_AT + frameCount(take.chunks) / RATE, heardAt });
  assert.ok(Math.abs(take.latency - finished.latency) < 0.001, `live ${take.latency}, finished ${finished.latency}`);
  assert.ok(Math.abs(heardUntil(take) - heardAt(FIRST + BLOCKS * BLOCK_FRAMES - 1)) < 0.001, 'heard up to its newest frame');
});

test('a take whose stamps are missing or break is shown as it came, placed by the reported latency', () => {
  const channel = clicks();
  const plain = Float32Array.from({ length: 64 * BLOCK_FRAMES }, (_, i) => (i % CLICK_EVERY ? 0.01 : 0.9));
  // the stamps go back a second after block 100
  const broken = new Float32Array(channel);
  broken.set(stamped(broken.slice(100 * BLOCK_FRAMES), FIRST + 100 * BLOCK_FRAMES - RATE), 100 * BLOCK_FRAMES);
  const cases = [
    { name: 'no stamps', chunks: delivered(plain, plain, [run(64), run(64)]), asCame: true },
    { name: 'stamps broken halfway', chunks: delivered(broken, broken, [order, order]), asCame: true },
    // stamped and put right, but the platform cannot say when it was heard
    { name: 'no times', chunks: delivered(channel, channel, [order, order]), heard: () => null, asCame: false },
  ];
  for (const { name, chunks, heard, asCame } of cases) {
    const take = runTake(chunks, heard);
    assert.equal(take.latency, REPORTED, name);
    const frames = asCame ? frameCount(chunks) : BLOCKS * BLOCK_FRAMES;
    assert.equal(take.peaks.length, Math.floor(frames / (RATE / PEAK_RATE)), `${name}: a bin for every frame shown`);
    assert.ok(Math.abs(heardUntil(take) - (START_AT + (frames - 1) / RATE - REPORTED)) < 1e-9, `${name}: heard up to`);
  }
});
