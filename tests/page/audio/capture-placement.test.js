// A finished take placed by when the platform says its frames were heard, only where those
// answers can be true; otherwise it is left as it came to the reported latency.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { placeByHeardAnswers } from '../../../page/app/audio/capture-placement.js';
import { BLOCK_FRAMES } from '../../../page/app/audio/capture-stamps.js';
import { delivered, frameCount, run, sound } from '../support/stamped-capture.js';

const RATE = 48000;
const FIRST = 5_000_000;
const BLOCKS = 1125; // 3 s
const START_AT = 10;
const STOP_TIME = START_AT + (BLOCKS * BLOCK_FRAMES) / RATE + 0.05;

const left = sound(FIRST, 2 * BLOCKS * BLOCK_FRAMES, 0);
const right = sound(FIRST, 2 * BLOCKS * BLOCK_FRAMES, 1);
// The take's blocks as the hand-over delivered them, two silent ones first and one taken twice.
const capture = (order = [null, null, ...run(500), 499, ...run(BLOCKS - 500).map((k) => k + 500)]) =>
  delivered(left, right, [order, order]);
// Frame `stamp` heard `latency` seconds before the capture took it (the first at START_AT).
const heardWith = (latency) => (stamp) => START_AT - latency + (stamp - FIRST) / RATE;

test('a take heard in a row is put right and placed by its heard times', () => {
  const placed = placeByHeardAnswers({ chunks: capture(), startAt: START_AT }, { rate: RATE, stopTime: STOP_TIME, heardAt: heardWith(0.2) });
  assert.ok(Math.abs(placed.latency - 0.2) < 1e-9, `latency ${placed.latency}`);
  assert.equal(frameCount(placed.chunks), BLOCKS * BLOCK_FRAMES, 'the repeated block and the silence before are gone');
});

test('answers that cannot be true leave the take to the reported latency', () => {
  const plain = Float32Array.from({ length: BLOCKS * BLOCK_FRAMES }, (_, i) => Math.sin(i * 0.01));
  const cases = [
    // a microphone read ahead of real time: its times say it was heard a quarter of an hour earlier
    { name: 'heard long before the take began', heardAt: heardWith(949) },
    { name: 'heard after the stop', heardAt: heardWith(-0.5) },
    // a source read ahead of real time, the hand-over dropping every other block: the stamps
    // claim twice the time the take ran
    { name: 'stamps running at twice the pace', chunks: capture(run(BLOCKS).map((k) => 2 * k)), heardAt: heardWith(0.2) },
    { name: 'no stamps', chunks: [[plain, plain]], heardAt: heardWith(0.2) },
    { name: 'no times', heardAt: () => null },
  ];
  for (const { name, chunks = capture(), heardAt } of cases) {
    assert.equal(placeByHeardAnswers({ chunks, startAt: START_AT }, { rate: RATE, stopTime: STOP_TIME, heardAt }), null, name);
  }
});
