// The measurements' worker road, a piece at a time with one piece in flight, against the
// main-thread road, and the fallback when the worker fails; with a stand-in worker.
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

test('a worker that fails is given up, and its measurement is made here', async () => {
  FakeWorker.failAfter = 1;
  assert.deepEqual(await measureAudio(buffer, wanted), here);
  assert.equal(FakeWorker.created[0].terminated, true);
  assert.deepEqual(await measureAudio(buffer, wanted), here);
  assert.equal(FakeWorker.created.length, 1);
});
