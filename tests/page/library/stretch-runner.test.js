// The stretch runner's worker road and its main-thread fallback, with a stand-in worker.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installPageFakes, toneBuffer } from '../support/audio-fakes.js';
import { DSP } from '../../../page/dsp.js';
import { runStretch, sliceChannels, startStretchWorker } from '../../../page/app/library/stretch-runner.js';

installPageFakes();

// Answers like the real worker, or fails with an error event on the job numbered `failOn`.
class FakeWorker {
  static created = [];
  static failOn = 0;
  constructor(url, options) {
    Object.assign(this, { url: String(url), options, posted: [], busy: 0, mostBusy: 0 });
    FakeWorker.created.push(this);
  }

  postMessage(message, transfer) {
    this.posted.push({ message, transfer });
    this.mostBusy = Math.max(this.mostBusy, ++this.busy);
    const failing = this.posted.length === FakeWorker.failOn;
    setTimeout(() => {
      this.busy--;
      if (failing) return this.onerror?.(new Error('worker crashed'));
      const { id, channels, rate, sampleRate } = message;
      this.onmessage({ data: { id, channels: DSP.wsolaStretch(channels, rate, sampleRate) } });
    }, 5);
  }

  terminate() {
    this.terminated = true;
  }
}

const buffer = toneBuffer(2);
const expected = (rate, start, end) => DSP.wsolaStretch(sliceChannels(buffer, start, end, true), rate, 44100);

test('slices are views of the buffer unless copied, cut to whole samples inside it', () => {
  const views = sliceChannels(buffer, 0.5, 1.25);
  assert.equal(views.length, 2);
  assert.equal(views[0].length, 33075);
  assert.equal(views[0].buffer, buffer.getChannelData(0).buffer);
  assert.notEqual(sliceChannels(buffer, 0.5, 1.25, true)[0].buffer, buffer.getChannelData(0).buffer);
  assert.equal(sliceChannels(buffer)[1].length, buffer.length);
  assert.equal(sliceChannels(buffer, -1, 99)[0].length, buffer.length);
  assert.equal(sliceChannels(buffer, 3, 4)[0].length, 0);
});

test('without a worker (creation refused) the stretch runs on the main thread', async () => {
  globalThis.Worker = class { constructor() { throw new Error('blocked'); } };
  startStretchWorker();
  const result = await runStretch(buffer, 1.25, 0, Infinity);
  assert.deepEqual(result, expected(1.25, 0, Infinity));
});

test('the worker gets a copy of the slice, one job at a time, and its answer resolves the job', async () => {
  globalThis.Worker = FakeWorker;
  startStretchWorker();
  const worker = FakeWorker.created.at(-1);
  assert.match(worker.url, /stretch-worker\.js$/);
  assert.equal(worker.options.type, 'module');
  const first = await runStretch(buffer, 0.9, 0.25, 1.5);
  const second = await runStretch(buffer, 1.1, 0, Infinity);
  assert.deepEqual(first, expected(0.9, 0.25, 1.5));
  assert.deepEqual(second, expected(1.1, 0, Infinity));
  assert.deepEqual(worker.posted.map(({ message }) => message.id), [1, 2]);
  const [{ message, transfer }] = worker.posted;
  assert.equal(message.sampleRate, 44100);
  assert.deepEqual(transfer, message.channels.map((channel) => channel.buffer));
  assert.notEqual(message.channels[0].buffer, buffer.getChannelData(0).buffer);
  assert.equal(worker.mostBusy, 1);
});

test('a worker failing mid-job is given up; the job runs here once, and a late answer of the worker is dropped', async () => {
  FakeWorker.failOn = 1;
  startStretchWorker();
  const worker = FakeWorker.created.at(-1);
  const stretch = DSP.wsolaStretch;
  let runsHere = 0;
  DSP.wsolaStretch = (...args) => (runsHere++, stretch(...args));
  let result;
  try {
    result = await runStretch(buffer, 1.3, 0, Infinity);
  } finally {
    DSP.wsolaStretch = stretch;
  }
  assert.equal(runsHere, 1, 'the failing worker stretched nothing; the main thread once');
  assert.deepEqual(result, expected(1.3, 0, Infinity));
  assert.equal(worker.terminated, true);
  worker.onmessage({ data: { id: worker.posted[0].message.id, channels: [] } });
  // From now on everything runs on the main thread.
  assert.deepEqual(await runStretch(buffer, 0.8, 0, 1), expected(0.8, 0, 1));
  assert.equal(worker.posted.length, 1);
});

// A hang here would keep export and bounce waiting on the queue for ever; the timeout only turns
// such a hang into a failure.
test('a job the worker failed that fails here as well rejects, so the queue can go on', { timeout: 60000 }, async () => {
  FakeWorker.failOn = 1;
  startStretchWorker();
  const stretch = DSP.wsolaStretch;
  DSP.wsolaStretch = () => {
    throw new Error('out of memory');
  };
  try {
    await assert.rejects(runStretch(buffer, 1.2, 0, 1), /out of memory/);
  } finally {
    DSP.wsolaStretch = stretch;
  }
  assert.equal(FakeWorker.created.at(-1).terminated, true);
});
