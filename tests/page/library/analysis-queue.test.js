import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installPageFakes, FakeAudioBuffer } from '../support/audio-fakes.js';
import { editor } from '../../../page/app/arrange/model.js';
import { ui } from '../../../page/app/ui/ui.js';
import { fillHooks } from '../../../page/app/hooks.js';
import { cacheKey } from '../../../page/app/library/analysis-cache.js';
import { makeSource } from '../../../page/app/library/sources.js';
import {
  analysisWorkList, analyzeLibrary, detectSourceKey, ensureKey, runLibraryAnalysis,
} from '../../../page/app/library/analysis-queue.js';
import { chords, cadence } from '../support/beat-signals.js';

const shown = installPageFakes();

function addSource(id, fields = {}) {
  const src = { id, name: `${id}.wav`, file: {}, analyzed: false, error: false, buffer: null, ...fields };
  editor.sources.set(id, src);
  editor.libOrder.push(id);
  return src;
}

// Decoding that sets the tempo fields and a buffer, counting the files it analysed. Like the
// real one, a second caller during a decoding shares it. The analysis alone decodes the same way,
// as the real one does where it cannot do without a buffer; `ways` says which step each file took.
function fakeSteps(analysed, { failing = new Set(), used = new Set(), onDecode = () => {} } = {}) {
  const decode = async (src) => {
    await new Promise((resolve) => setTimeout(resolve, 5));
    if (failing.has(src.id)) {
      src.error = true;
      throw new Error('Could not decode');
    }
    analysed.push(src.id);
    src.buffer = new FakeAudioBuffer({ numberOfChannels: 1, length: 10, sampleRate: 44100 });
    src.analyzed = true;
    return src.buffer;
  };
  const asked = [];
  const ways = [];
  const decodeShared = (src, way) => {
    ways.push(`${src.id} ${way}`);
    asked.push(src.id);
    if (src.buffer) return Promise.resolve(src.buffer);
    if (!src._decoding) {
      src._decoding = decode(src).finally(() => { src._decoding = null; });
      onDecode(src);
    }
    return src._decoding;
  };
  return {
    asked,
    ways,
    ensureAnalysed: (src) => decodeShared(src, 'analysed'),
    ensureDecoded: (src) => decodeShared(src, 'decoded'),
    ensureKey(src) {
      src.key ??= null;
    },
    isUsed: (src) => used.has(src.id),
    isPreviewed: () => false,
  };
}

beforeEach(() => {
  editor.sources.clear();
  editor.libOrder.length = 0;
  shown.length = 0;
});

test('the work list is every library file without tempo or key that has a file and decodes', () => {
  addSource('new');
  addSource('keyless', { analyzed: true });
  addSource('done', { analyzed: true, key: null });
  addSource('failed', { error: true });
  addSource('missing', { file: null });
  editor.sources.set('not-in-library', { id: 'not-in-library', file: {}, analyzed: false });
  assert.deepEqual(analysisWorkList().map((src) => src.id), ['new', 'keyless']);
});

test('one file at a time with its position shown; failures skipped; only played files decoded to keep', async () => {
  addSource('a');
  addSource('b');
  addSource('c');
  const analysed = [];
  const steps = fakeSteps(analysed, { failing: new Set(['b']), used: new Set(['c']) });
  await runLibraryAnalysis(steps);
  assert.deepEqual(analysed, ['a', 'c']);
  assert.deepEqual(steps.ways, ['a analysed', 'b analysed', 'c decoded']);
  assert.deepEqual(shown.filter((text) => text.startsWith('Detecting')),
    ['Detecting tempo and key 1/3…', 'Detecting tempo and key 2/3…', 'Detecting tempo and key 3/3…']);
  assert.ok(!ui.statusParts.has('analyze'));
  assert.equal(editor.sources.get('a').buffer, null);
  assert.notEqual(editor.sources.get('c').buffer, null, 'a file a clip plays keeps its buffer');
  assert.equal(editor.sources.get('b').error, true);
});

test('a second run stops the first before its next file; each file is analysed once', async () => {
  for (const id of ['a', 'b', 'c', 'd']) addSource(id);
  const analysed = [];
  let second;
  const firstSteps = fakeSteps(analysed, {
    onDecode: (src) => {
      if (src.id === 'b' && !second) second = runLibraryAnalysis(fakeSteps(analysed));
    },
  });
  await runLibraryAnalysis(firstSteps);
  await second;
  assert.deepEqual(firstSteps.asked, ['a', 'b'], 'the first run stops after the file it was on');
  assert.deepEqual([...analysed].sort(), ['a', 'b', 'c', 'd']);
  assert.equal(new Set(analysed).size, analysed.length);
});

test('a decoded file gets its key once; silence gets none', () => {
  const toBuffer = (samples) => {
    const buffer = new FakeAudioBuffer({ numberOfChannels: 1, length: samples.length, sampleRate: 44100 });
    buffer.copyToChannel(samples, 0);
    return buffer;
  };
  const song = { buffer: toBuffer(chords(cadence(55, false), 1.5, 44100)) };
  assert.equal(detectSourceKey(song), true);
  assert.deepEqual(song.key, { pc: 7, mode: 'major' });
  assert.equal(detectSourceKey(song), false, 'a key already there is kept');
  const quiet = { buffer: toBuffer(new Float32Array(44100 * 5)) };
  assert.equal(detectSourceKey(quiet), true);
  assert.equal(quiet.key, null);
  assert.equal(detectSourceKey({ buffer: null }), false);
});

test('analyzeLibrary decodes, measures and keys each file, caches it and drops unused buffers', async () => {
  const storage = new Map();
  globalThis.localStorage = { getItem: (key) => storage.get(key) ?? null, setItem: (key, value) => storage.set(key, value) };
  const rate = 44100;
  const signals = { 'Song.wav': chords(cadence(50, true), 1.5, rate), 'Quiet.wav': new Float32Array(5 * rate) };
  fillHooks({
    audio: () => ({
      decodeAudioData: async (bytes) => {
        const samples = signals[new TextDecoder().decode(bytes)];
        const buffer = new FakeAudioBuffer({ numberOfChannels: 1, length: samples.length, sampleRate: rate });
        buffer.copyToChannel(samples, 0);
        return buffer;
      },
    }),
  });
  const fileOf = (name) => ({ name, size: 1, lastModified: 1, arrayBuffer: async () => new TextEncoder().encode(name).buffer });
  for (const name of Object.keys(signals)) editor.libOrder.push(makeSource(fileOf(name), name).id);
  await analyzeLibrary();
  const [song, quiet] = editor.libOrder.map((id) => editor.sources.get(id));
  assert.deepEqual(song.key, { pc: 2, mode: 'minor' });
  assert.equal(quiet.key, null, 'silence has no key');
  for (const src of [song, quiet]) {
    assert.equal(src.analyzed, true);
    assert.equal(src.buffer, null, 'no clip plays it');
    assert.deepEqual(JSON.parse(storage.get(cacheKey(src))).key, src.key);
  }
});

test('ensureKey keys a decoded source without a key and writes its cache entry', () => {
  const storage = new Map();
  globalThis.localStorage = { getItem: (key) => storage.get(key) ?? null, setItem: (key, value) => storage.set(key, value) };
  const src = makeSource({ name: 'Pad.wav', size: 2, lastModified: 3 }, 'Pad.wav');
  src.buffer = new FakeAudioBuffer({ numberOfChannels: 1, length: 6 * 44100, sampleRate: 44100 });
  src.buffer.copyToChannel(chords(cadence(53, false), 1.5, 44100), 0);
  ensureKey(src);
  assert.deepEqual(src.key, { pc: 5, mode: 'major' });
  assert.deepEqual(JSON.parse(storage.get(cacheKey(src))).key, { pc: 5, mode: 'major' });
  storage.clear();
  ensureKey(src);
  assert.equal(storage.size, 0, 'a key already there is neither measured nor written again');
});
