// The measurements' worker road, a piece at a time with one piece in flight, against the
// main-thread road, and what a failing song or a failing worker leaves for the next song; with a
// stand-in worker.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installPageFakes, toneBuffer } from '../support/audio-fakes.js';
import { FakeMeasureWorker as FakeWorker } from '../support/measure-worker-fake.js';
import * as sig from '../support/beat-signals.js';

installPageFakes();

// Three and a bit pieces of a groove in stereo.
const rate = 44100;
const groove = sig.groove(124, 0.1, 20, rate);
const buffer = toneBuffer(groove.length / rate, rate);
for (const channel of buffer.channels) channel.set(groove);
const wanted = { beats: true, key: true, peaks: true };

const { measureAudio, startMeasureWorker } = await import('../../../page/app/library/measure-runner.js');
const here = await measureAudio(buffer, wanted);

test('without a worker the measurements run here, in pieces', () => {
  assert.equal(here.tempo.bpm, 124);
  assert.ok(here.key);
  assert.equal(here.peaks.length, 4000);
});

test('the worker gets one piece at a time, moved not copied, and measures the same', async () => {
  globalThis.Worker = FakeWorker;
  startMeasureWorker('analysis-worker.js');
  const [worker] = FakeWorker.created;
  const [a, b] = await Promise.all([measureAudio(buffer, wanted), measureAudio(buffer, { beats: false, key: false, peaks: true })]);
  assert.deepEqual(a, here);
  assert.deepEqual(b, { tempo: null, key: null, peaks: here.peaks });
  assert.equal(worker.pieces, 2 * Math.ceil(buffer.length / 2 ** 18));
  assert.equal(worker.transferred, 2 * worker.pieces, 'each piece moves both channels');
  assert.equal(worker.mostInFlight, 2, 'one message in flight for each of the two measurements');
});

test('a song that fails in the worker fails alone: the next song is measured there too', async () => {
  const [worker] = FakeWorker.created;
  const other = toneBuffer(2, rate);
  FakeWorker.refusedFrames = other.length;
  await assert.rejects(measureAudio(other, wanted), /the song is too long to measure/);
  FakeWorker.refusedFrames = null;
  const piecesBefore = worker.pieces;
  assert.deepEqual(await measureAudio(buffer, wanted), here);
  assert.equal(worker.pieces - piecesBefore, Math.ceil(buffer.length / 2 ** 18));
  assert.equal(worker.terminated, undefined);
  assert.equal(FakeWorker.created.length, 1);
});

test('a worker that stops midway: its song is measured here, and the next song gets a new worker', async () => {
  const [first] = FakeWorker.created;
  FakeWorker.failAfter = first.pieces + 1;
  assert.deepEqual(await measureAudio(buffer, wanted), here);
  assert.equal(first.terminated, true);
  FakeWorker.failAfter = Infinity;
  assert.deepEqual(await measureAudio(buffer, wanted), here);
  assert.equal(FakeWorker.created.length, 2);
  assert.equal(FakeWorker.created[1].pieces, Math.ceil(buffer.length / 2 ** 18));
});

test('a worker that stops before it ever answered is given up for good', async () => {
  startMeasureWorker('analysis-worker.js');
  const made = FakeWorker.created.length;
  FakeWorker.failAtStart = true;
  try {
    assert.deepEqual(await measureAudio(buffer, wanted), here);
    assert.deepEqual(await measureAudio(buffer, wanted), here);
  } finally {
    FakeWorker.failAtStart = false;
  }
  assert.equal(FakeWorker.created.length, made, 'no worker started after the one that could not run');
  assert.equal(FakeWorker.created.at(-1).terminated, true);
});
