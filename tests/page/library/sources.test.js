// Sources, the analysis cache and decoding, with a fake audio context, fake measurements and a
// local storage in memory.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { DSP } from '../../../page/dsp.js';
import { stubMeasurements } from '../support/measure-stubs.js';
import { editor } from '../../../page/app/arrange/model.js';
import { fillHooks } from '../../../page/app/hooks.js';
import { makeSource } from '../../../page/app/library/sources.js';
import { ensureDecoded } from '../../../page/app/library/decoding.js';
import { cacheKey, saveCache } from '../../../page/app/library/analysis-cache.js';
import { view } from '../../../page/app/ui/view.js';
import { ui } from '../../../page/app/ui/ui.js';
import { chunk, container, createBuffer } from '../support/audio-files.js';
import { installDomFakes } from '../support/dom-fakes.js';

installDomFakes();
const storage = new Map();
let storageFull = false;
globalThis.localStorage = {
  getItem: (key) => (storage.has(key) ? storage.get(key) : null),
  setItem: (key, value) => {
    if (storageFull) throw new DOMException('full', 'QuotaExceededError');
    storage.set(key, String(value));
  },
};

// What the fake platform decoder answers: a silent buffer of `decodedSeconds` at 1 kHz, or a
// failure. Like the real one it takes the bytes over and leaves them empty.
let decodedSeconds = 4;
let decodeFails = false;
const counts = { decodes: 0, reads: 0, tempo: 0, key: 0 };
let tempoResult = { bpm: 123, firstBeat: 0.25 };

fillHooks({
  audio: () => ({
    createBuffer,
    decodeAudioData: async (bytes) => {
      counts.decodes += 1;
      structuredClone(bytes, { transfer: [bytes] });
      if (decodeFails) throw new DOMException('Unable to decode audio data', 'EncodingError');
      return createBuffer(2, decodedSeconds * 1000, 1000);
    },
  }),
});
stubMeasurements(DSP, {
  tempo: () => {
    counts.tempo += 1;
    return tempoResult;
  },
  key: () => {
    counts.key += 1;
    return { pc: 9, mode: 'minor' };
  },
});

function acidWav({ flags = 0, beats = 0, tempo = 0 } = {}) {
  const data = new DataView(new ArrayBuffer(24));
  data.setUint32(0, flags, true);
  data.setUint32(12, beats, true);
  data.setFloat32(20, tempo, true);
  return container('RIFF', 'WAVE', [chunk('fmt ', new Uint8Array(16), true), chunk('acid', new Uint8Array(data.buffer), true)], true);
}
const plainBytes = () => new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13]);

function fakeFile(name, bytes = plainBytes(), lastModified = 1000) {
  return {
    name,
    size: bytes.length,
    lastModified,
    arrayBuffer: async () => {
      counts.reads += 1;
      return bytes.slice().buffer;
    },
  };
}
const tick = () => new Promise((resolve) => setTimeout(resolve, 5));

// A library row of plain records: the cells that the row's refresh writes.
function libraryRow() {
  const node = () => {
    const classes = new Set();
    return { textContent: '', title: '', classList: { contains: (c) => classes.has(c), toggle: (c, on) => (on ? classes.add(c) : classes.delete(c)) } };
  };
  return { ...node(), children: Array.from({ length: 6 }, node) };
}

beforeEach(() => {
  editor.sources.clear();
  storage.clear();
  storageFull = false;
  decodedSeconds = 4;
  decodeFails = false;
  tempoResult = { bpm: 123, firstBeat: 0.25 };
  for (const key of Object.keys(counts)) counts[key] = 0;
});

describe('makeSource', () => {
  test('ids keep files of one name in different folders apart; the same id keeps its first file', () => {
    const first = fakeFile('a.wav');
    const a = makeSource(first, 'Loops/a.wav', 'Drums');
    const b = makeSource(fakeFile('a.wav'), 'Loops/a.wav', 'Keys');
    const loose = makeSource(fakeFile('a.wav'), 'a.wav');
    assert.deepEqual([a.id, b.id, loose.id], ['Drums/Loops/a.wav', 'Keys/Loops/a.wav', 'a.wav']);
    assert.equal(makeSource(fakeFile('a.wav'), 'Loops/a.wav', 'Drums'), a);
    assert.equal(a.file, first);
    assert.equal(editor.sources.get('Keys/Loops/a.wav'), b);
    assert.equal(a.name, 'a.wav');
    assert.equal(a.folder, 'Drums');
    assert.equal(loose.folder, null);
    assert.equal(a.analyzed, false);
    assert.equal('key' in a || 'loopKind' in a, false, 'not analysed yet');
  });

  test('restores a cached analysis for the same path, size and time only', () => {
    const entry = { bpm: 100, detectedBpm: 100, firstBeat: 0.1, detectedFirstBeat: 0.1, duration: 30, beatmatch: false, beatMap: null, key: null };
    storage.set('corvessa:song.wav|13|1000', JSON.stringify(entry));
    const src = makeSource(fakeFile('song.wav'), 'song.wav');
    assert.equal(src.analyzed, true);
    assert.deepEqual({ bpm: src.bpm, beatmatch: src.beatmatch, duration: src.duration, key: src.key }, { bpm: 100, beatmatch: false, duration: 30, key: null });
    assert.equal('loopKind' in src, false, 'an absent loop kind stays absent');
    const changed = makeSource(fakeFile('song.wav', plainBytes(), 2000), 'other/song.wav');
    assert.equal(changed.analyzed, false);
  });

  test('an unreadable cache entry is ignored', () => {
    for (const [path, text] of [['a.wav', '{"bpm": 1'], ['b.wav', '7'], ['c.wav', 'null']]) {
      storage.set(`corvessa:${path}|13|1000`, text);
      const src = makeSource(fakeFile(path), path);
      assert.equal(src.analyzed, false, path);
      assert.equal(src.bpm, null);
    }
  });

  test('a re-found file takes the placeholder timing over the cache, then decodes and asks for its copies', async () => {
    storage.set('corvessa:take.wav|13|1000', JSON.stringify({ bpm: 90, detectedBpm: 90, firstBeat: 0, detectedFirstBeat: 0, duration: 4, beatmatch: true, beatMap: null, key: null, loopKind: null }));
    editor.sources.set('take.wav', { id: 'take.wav', file: null, missing: true, bpm: 101, firstBeat: 0.5, detectedBpm: null, markA: 1.5 });
    const src = makeSource(fakeFile('take.wav'), 'take.wav');
    assert.notEqual(src.missing, true);
    assert.deepEqual([src.bpm, src.firstBeat, src.detectedBpm, src.markA, src.loopKind], [101, 0.5, 90, 1.5, null]);
    assert.equal(counts.decodes, 0, 'not before the current task ends');
    // A copy no clip needs, which asking for the copies drops.
    src.stretches.set('unneeded', []);
    view.dirty = false;
    while (!src.buffer) await tick();
    assert.equal(src.stretches.has('unneeded'), false);
    assert.equal(view.dirty, true);
  });

  test('a failing late decode is ignored', async () => {
    decodeFails = true;
    editor.sources.set('gone.wav', { id: 'gone.wav', file: null, missing: true });
    const src = makeSource(fakeFile('gone.wav'), 'gone.wav');
    src.stretches.set('unneeded', []);
    while (!src.error) await tick();
    assert.equal(src.stretches.has('unneeded'), true);
  });
});

describe('the cache entry', () => {
  test('holds the fields in order, leaving out an absent key and loop kind', () => {
    const src = makeSource(fakeFile('a.wav'), 'a.wav');
    Object.assign(src, { bpm: 120, detectedBpm: 119.5, firstBeat: 0.2, detectedFirstBeat: 0.3, duration: 8, markA: 2 });
    saveCache(src);
    assert.equal(cacheKey(src), 'corvessa:a.wav|13|1000');
    assert.equal(storage.get(cacheKey(src)),
      '{"bpm":120,"detectedBpm":119.5,"firstBeat":0.2,"detectedFirstBeat":0.3,"duration":8,"beatmatch":true,"beatMap":null}');
    src.key = { pc: 2, mode: 'major' };
    src.loopKind = null;
    src.beatMap = [{ t: 0, beat: 0 }];
    saveCache(src);
    assert.match(storage.get(cacheKey(src)), /"beatMap":\[\{"t":0,"beat":0\}\],"key":\{"pc":2,"mode":"major"\},"loopKind":null\}$/);
  });

  test('full storage is silently not written', () => {
    storageFull = true;
    assert.doesNotThrow(() => saveCache(makeSource(fakeFile('a.wav'), 'a.wav')));
    assert.equal(storage.size, 0);
  });
});

describe('ensureDecoded', () => {
  const decoded = async (name, bytes, fields = {}) => {
    const src = makeSource(fakeFile(name, bytes), name);
    Object.assign(src, fields);
    await ensureDecoded(src);
    return src;
  };

  test('an ACID one-shot plays unstretched without a tempo and is not measured', async () => {
    const src = await decoded('hit.wav', acidWav({ flags: 1, beats: 4, tempo: 120 }));
    assert.deepEqual([src.loopKind, src.beatmatch, src.detectedBpm, src.bpm], ['ACID one-shot', false, 0, null]);
    assert.equal(counts.tempo, 0);
    assert.deepEqual(src.key, { pc: 9, mode: 'minor' });
  });

  test('an ACID loop of 8 beats in 4 s is 120 BPM from its first sample', async () => {
    const src = await decoded('loop.wav', acidWav({ beats: 8, tempo: 97 }));
    assert.deepEqual([src.loopKind, src.bpm, src.detectedBpm, src.firstBeat, src.detectedFirstBeat], ['ACID loop', 120, 120, 0, 0]);
    assert.equal(counts.tempo, 0);
  });

  test('a tempo in the name counts for a short loop, not for a song', async () => {
    decodedSeconds = 12;
    const pad = await decoded('Pad 85 bpm.wav');
    assert.deepEqual([pad.loopKind, pad.bpm], ['loop (tempo from its name)', 85]);
    decodedSeconds = 240;
    const song = await decoded('Song 128 BPM.mp3');
    assert.deepEqual([song.loopKind, song.bpm, song.detectedBpm, song.firstBeat, song.detectedFirstBeat], [null, 123, 123, 0.25, 0.25]);
    assert.equal(counts.tempo, 1);
  });

  test('measuring without a result leaves the tempo unknown as 0', async () => {
    tempoResult = null;
    const src = await decoded('noise.wav');
    assert.deepEqual([src.detectedBpm, src.bpm], [0, null]);
  });

  test('a measured tempo fills bpm only when none is set, and firstBeat always', async () => {
    const src = await decoded('song.wav', plainBytes(), { bpm: 140, firstBeat: 1 });
    assert.deepEqual([src.bpm, src.detectedBpm, src.firstBeat], [140, 123, 0.25]);
  });

  const earlier = { bpm: 123, detectedBpm: 123, firstBeat: 0.25, detectedFirstBeat: 0.25, key: null };
  test('a file measured in an earlier run takes its valid loop timing unless its tempo was set by hand', async () => {
    const loop = await decoded('a.wav', acidWav({ beats: 8 }), earlier);
    assert.deepEqual([loop.loopKind, loop.bpm, loop.detectedBpm, loop.firstBeat], ['ACID loop', 120, 120, 0]);
    const byHand = await decoded('b.wav', acidWav({ beats: 8 }), { ...earlier, bpm: 130 });
    assert.deepEqual([byHand.loopKind, byHand.bpm, byHand.detectedBpm, byHand.firstBeat], [null, 130, 123, 0.25]);
    const oneShot = await decoded('c.wav', acidWav({ flags: 1 }), earlier);
    assert.deepEqual([oneShot.loopKind, oneShot.bpm, oneShot.detectedBpm], ['ACID one-shot', null, 0]);
    decodedSeconds = 240;
    const rejected = await decoded('Song 128 BPM.wav', plainBytes(), earlier);
    assert.deepEqual([rejected.loopKind, rejected.bpm, rejected.detectedBpm], [null, 123, 123]);
    assert.equal(counts.tempo + counts.key, 0, 'nothing is measured again');
  });

  test('called twice at once it reads and decodes once; the analysis is done before the buffer is set', async () => {
    const src = makeSource(fakeFile('a.wav'), 'a.wav');
    const first = ensureDecoded(src);
    const second = ensureDecoded(src);
    assert.equal(src.buffer, null);
    const [a, b] = await Promise.all([first, second]);
    assert.equal(a, b);
    assert.deepEqual([counts.reads, counts.decodes, counts.tempo, counts.key], [1, 1, 1, 1]);
    assert.equal(src._decoding, null);
    assert.equal(src.analyzed, true);
    assert.equal(src.duration, 4);
    assert.equal(src.peaks.length, 800);
    assert.equal(JSON.parse(storage.get(cacheKey(src))).detectedBpm, 123);
  });

  test('a dropped buffer decodes again without analysing again', async () => {
    const src = await decoded('a.wav');
    const peaks = src.peaks;
    src.buffer = null;
    await ensureDecoded(src);
    assert.ok(src.buffer);
    assert.equal(src.peaks, peaks);
    assert.deepEqual([counts.decodes, counts.tempo, counts.key], [2, 1, 1]);
  });

  test('a source without a file rejects with its name', async () => {
    await assert.rejects(ensureDecoded({ name: 'Lost.wav', file: null, buffer: null }), { message: 'Lost.wav is missing' });
  });

  test('a file no decoder takes is marked, its row refreshed, and every caller gets the error', async () => {
    decodeFails = true;
    const src = makeSource(fakeFile('bad.wav'), 'bad.wav');
    const row = libraryRow();
    ui.libRows.set(src.id, row);
    const results = await Promise.allSettled([ensureDecoded(src), ensureDecoded(src)]);
    assert.deepEqual(results.map((r) => [r.status, r.reason?.name]), [['rejected', 'EncodingError'], ['rejected', 'EncodingError']]);
    assert.equal(src.error, true);
    assert.equal(src.buffer, null);
    assert.equal(row.children[4].textContent, 'err');
    assert.equal(row.children[4].title, 'Could not decode this file');
    ui.libRows.delete(src.id);
    assert.equal(counts.decodes, 1);
  });

  test('an empty file fails alone: the platform decoder never sees it, and the next file decodes', async () => {
    const empty = makeSource(fakeFile('empty.mp3', new Uint8Array(0)), 'empty.mp3');
    await assert.rejects(ensureDecoded(empty), { message: 'Could not decode empty.mp3: the file is empty' });
    assert.equal(empty.error, true);
    assert.equal(counts.decodes, 0);
    const good = await decoded('good.mp3');
    assert.ok(good.buffer);
    assert.equal(counts.decodes, 1);
  });

  test('an AIFF this page reads never reaches the platform decoder', async () => {
    const comm = new DataView(new ArrayBuffer(18));
    comm.setUint16(0, 1);
    comm.setUint32(2, 2);
    comm.setUint16(6, 16);
    comm.setUint16(8, 16383 + 13);
    comm.setUint32(10, 8000 / 2 ** 13 * 2 ** 31);
    const aiff = container('FORM', 'AIFF', [chunk('COMM', new Uint8Array(comm.buffer), false), chunk('SSND', new Uint8Array([0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0]), false)], false);
    const src = await decoded('tone.aif', aiff);
    assert.equal(counts.decodes, 0);
    assert.deepEqual(Array.from(src.buffer.getChannelData(0)), [0.5, 0]);
    assert.equal(src.buffer.sampleRate, 8000);
  });

  test('a measured stem brings its stems folder into line after the current task', async () => {
    const drums = makeSource(fakeFile('drums.wav'), 'Song (4 stems)/drums.wav');
    const bass = makeSource(fakeFile('bass.wav'), 'Song (4 stems)/bass.wav');
    makeSource(fakeFile('other.wav'), 'other.wav');
    await ensureDecoded(drums);
    assert.equal(bass.analyzed, false);
    while (!bass.analyzed) await tick();
    assert.deepEqual([drums.bpm, bass.bpm], [123, 123]);
  });
});
