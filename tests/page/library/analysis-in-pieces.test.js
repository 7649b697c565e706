// The library's analysis of a file nobody plays, in the desktop program with the page API and
// the analysis worker faked: the host's pieces go to the worker in order as they come and no
// buffer of the whole file is made, for every format; it measures what a full decoding measures, falls back to one
// where it cannot do without, and a failure midway lets go of both the host's copy and the
// worker's measurement.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDomFakes } from '../support/dom-fakes.js';
import { fakeHostDecoding } from '../support/host-decoding-fake.js';
import { chunk, container, createBuffer } from '../support/audio-files.js';
import { fakeReadFile } from '../support/read-file-fake.js';
import { FakeMeasureWorker } from '../support/measure-worker-fake.js';
import { groove } from '../support/beat-signals.js';

const RATE = 8000;
// Four and a bit of the host's pieces of a groove at 124 BPM, the channels a little apart.
const SONG = groove(124, 0.1, 140, RATE);
const audio = [SONG, SONG.map((v) => v * 0.5)];
const invoked = [];
const pieceFailures = new Set();
// The length files state when the host answers them before decoding, by path.
const stated = new Map();
// Files on disk by path, for their loop chunks; the audio comes from the faked decoding.
const files = new Map();
const readFile = fakeReadFile((path) => files.get(path));
const decoding = fakeHostDecoding((command, payload) => ({ channels: audio, sampleRate: RATE, stated: stated.get(payload.path) }));
globalThis.__SHELL__ = {
  core: {
    invoke: async (command, payload, options) => {
      invoked.push({ command, payload });
      if (command === 'decoded_audio_piece' && pieceFailures.has(payload.start)) throw 'The decoded audio is gone';
      const decoded = decoding.answer(command, payload, options);
      if (decoded !== undefined) return decoded;
      if (command === 'read_file') return readFile.answer(payload);
      throw `Command ${command} not found`;
    },
  },
};
installDomFakes();
globalThis.Worker = FakeMeasureWorker;
FakeMeasureWorker.unmovable = decoding.written;
const { DesktopFile } = await import('../../../page/desktop.js');
const { fillHooks } = await import('../../../page/app/hooks.js');
const { makeSource } = await import('../../../page/app/library/sources.js');
const { ensureAnalysed, ensureDecoded } = await import('../../../page/app/library/decoding.js');
const { startMeasureWorker } = await import('../../../page/app/library/measure-runner.js');

let buffersMade = 0;
fillHooks({ audio: () => ({ createBuffer: (...shape) => (buffersMade++, createBuffer(...shape)), sampleRate: RATE }) });
startMeasureWorker('analysis-worker.js');
const worker = () => FakeMeasureWorker.created.at(-1);
let named = 0;
const onDisk = (name) => makeSource(new DesktopFile(`/music/${name}`, name, 100 + named++, 1), name, 'Music');
const measuredFields = (src) => ({ bpm: src.bpm, firstBeat: src.firstBeat, key: src.key, duration: src.duration, peaks: Array.from(src.peaks) });
const pieces = () => invoked.filter((call) => call.command === 'decoded_audio_piece').map((call) => call.payload);

// What a full decoding finds, through the same worker.
const whole = onDisk('whole.mp3');
await ensureDecoded(whole);

beforeEach(() => {
  invoked.length = 0;
  pieceFailures.clear();
  buffersMade = 0;
});

test('a file is measured from the host\'s pieces as a full decoding measures it, without a buffer', async () => {
  const src = onDisk('song.mp3');
  await ensureAnalysed(src);
  assert.equal(whole.bpm, 124);
  assert.deepEqual(measuredFields(src), measuredFields(whole));
  assert.equal(src.analyzed, true);
  assert.equal(src.buffer, null);
  assert.equal(buffersMade, 0);
  assert.equal(worker().terminated, undefined, 'the worker took every piece');
  const starts = pieces().map((piece) => piece.start);
  assert.deepEqual(starts, [...starts].sort((a, b) => a - b), 'in order, each frame once');
  assert.equal(pieces().reduce((sum, piece) => sum + piece.count, 0), SONG.length);
  assert.equal(decoding.held.size, 0, 'the host let it go after the last piece');
  assert.equal(invoked.some((call) => call.command === 'read_file'), false);
});

// Loop files of the song's length with their loop chunk after megabytes of audio, as recorders
// write them: 280 beats in 140 s, a tempo apart from the 124 BPM the measuring would find.
const LOOP_BEATS = 280;
const bulk = (id, littleEndian) => chunk(id, new Uint8Array(8 << 20), littleEndian);
const acid = new DataView(new ArrayBuffer(24));
acid.setUint32(12, LOOP_BEATS, true);
acid.setFloat32(20, 120, true);
const basc = new DataView(new ArrayBuffer(84));
basc.setUint32(4, LOOP_BEATS, false);
const LOOP_FILES = {
  'loop.wav': container('RIFF', 'WAVE', [chunk('fmt ', new Uint8Array(16), true), bulk('data', true), chunk('acid', new Uint8Array(acid.buffer), true)], true),
  'loop.aif': container('FORM', 'AIFF', [chunk('COMM', new Uint8Array(18), false), bulk('SSND', false), chunk('basc', new Uint8Array(basc.buffer), false)], false),
};

for (const [name, bytes] of Object.entries(LOOP_FILES)) {
  test(`${name} goes the pieces road too, its loop chunk read by small parts`, async () => {
    const src = onDisk(name);
    files.set(src.file.path, bytes);
    await ensureAnalysed(src);
    assert.equal(src.bpm, 120, 'the tempo of the loop chunk');
    assert.equal(src.loopKind, name.endsWith('.wav') ? 'ACID loop' : 'Apple Loop');
    assert.deepEqual([src.key, Array.from(src.peaks)], [whole.key, Array.from(whole.peaks)]);
    assert.equal(src.buffer, null);
    assert.equal(buffersMade, 0, 'no buffer of the whole file');
    assert.equal(pieces().reduce((sum, piece) => sum + piece.count, 0), SONG.length);
    const reads = invoked.filter((call) => call.command === 'read_file').map((call) => call.payload);
    assert.ok(reads.length > 0 && reads.every((read) => read.length <= 4096), JSON.stringify(reads));
  });
}

test('a file a clip is decoding takes that decoding', async () => {
  const played = onDisk('played.mp3');
  const decodingForClip = ensureDecoded(played);
  await ensureAnalysed(played);
  assert.equal(await decodingForClip, played.buffer);
  assert.equal(invoked.filter((call) => call.command === 'decode_audio').length, 1, 'the played file decoded once');
});

test('a decoding asked for before the analysis takes its first piece keeps its pieces: one decoding, measured once', async () => {
  const src = onDisk('dropped.mp3');
  const askedBefore = worker().asked.length;
  const analysing = ensureAnalysed(src);
  const buffer = await ensureDecoded(src);
  await analysing;
  assert.equal(buffer.length, SONG.length);
  assert.deepEqual(Array.from(buffer.getChannelData(1)), Array.from(audio[1]));
  assert.equal(src.buffer, buffer);
  assert.deepEqual(measuredFields(src), measuredFields(whole));
  assert.equal(invoked.filter((call) => call.command === 'decode_audio').length, 1);
  assert.equal(worker().asked.length - askedBefore, 1);
  assert.equal(worker().open.size, 0);
});

test('a decoding asked for once the analysis has pieces waits for it and measures nothing again', async () => {
  const src = onDisk('dragged.mp3');
  const askedBefore = worker().asked.length;
  const analysing = ensureAnalysed(src);
  while (!pieces().length) await new Promise((resolve) => setTimeout(resolve, 1));
  const buffer = await ensureDecoded(src);
  await analysing;
  assert.equal(buffer.length, SONG.length);
  assert.deepEqual(measuredFields(src), measuredFields(whole));
  assert.equal(invoked.filter((call) => call.command === 'decode_audio').length, 2);
  const asked = worker().asked.slice(askedBefore).map(({ beats, key, peakRate }) => [beats, key, peakRate != null]);
  assert.deepEqual(asked, [[true, true, true], [false, false, false]]);
  assert.equal(worker().open.size, 0);
});

test('a file longer than it states is measured again from its start, the first measurement let go', async () => {
  const src = onDisk('chained.ogg');
  stated.set(src.file.path, 2 * 2 ** 18 + 7);
  const closed = worker().closed;
  await ensureAnalysed(src);
  assert.deepEqual(measuredFields(src), measuredFields(whole));
  assert.deepEqual(invoked.filter((call) => call.command === 'decode_audio').map((call) => call.payload.whole), [false, true]);
  assert.equal(decoding.held.size, 0);
  assert.equal(worker().closed, closed + 1);
  assert.equal(worker().open.size, 0);
  assert.equal(buffersMade, 0);
});

test('a piece that fails marks the file failed and lets go of the host\'s copy and the measurement', async () => {
  pieceFailures.add(2 * 2 ** 18);
  const closed = worker().closed;
  const src = onDisk('broken.mp3');
  await assert.rejects(ensureAnalysed(src), (error) => error === 'The decoded audio is gone');
  assert.equal(src.error, true);
  assert.equal(src.analyzed, false);
  assert.equal(decoding.held.size, 0);
  await (async function closedSoon() {
    while (worker().closed === closed) await new Promise((resolve) => setTimeout(resolve, 1));
  })();
  assert.equal(worker().open.size, 0);
});

test('a worker that stops midway: the file is measured from a full decoding, the next from pieces in a new worker', async () => {
  const first = worker();
  FakeMeasureWorker.failAfter = first.pieces + 2;
  const src = onDisk('late.mp3');
  await ensureAnalysed(src);
  FakeMeasureWorker.failAfter = Infinity;
  assert.equal(first.terminated, true);
  assert.equal(src.error, false);
  assert.deepEqual(measuredFields(src), measuredFields(whole));
  assert.equal(decoding.held.size, 0);
  assert.equal(buffersMade, 1);

  const next = onDisk('next.mp3');
  await ensureAnalysed(next);
  assert.deepEqual(measuredFields(next), measuredFields(whole));
  assert.equal(buffersMade, 1, 'no buffer for the next song');
  assert.notEqual(worker(), first);
  assert.equal(worker().terminated, undefined);
  assert.equal(worker().open.size, 0);
});
