// Stems' shared timing with the desktop bridge faked: which folder a file belongs to, the
// timing file's text and reader, and bringing a folder's stems into line.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDomFakes } from '../support/dom-fakes.js';
import { fakeHostDecoding } from '../support/host-decoding-fake.js';
import { fakeReadFile } from '../support/read-file-fake.js';

// The bridge is made when desktop.js is first imported, so the fake page API comes first.
const disk = new Map();
// `slowReads`: a read answers in a later task, as the host's does.
const host = { reads: [], writes: [], readOnly: false, slowReads: false };
// Every stem decodes to 4 s of silence at 1 kHz, from a file of 8 bytes that holds no chunks.
const readFile = fakeReadFile(() => new Uint8Array(8));
const decoding = fakeHostDecoding(() => ({ channels: [new Float32Array(4000)], sampleRate: 1000 }));
globalThis.__SHELL__ = {
  core: {
    invoke: async (command, payload, options) => {
      const decoded = decoding.answer(command, payload, options);
      if (decoded !== undefined) return decoded;
      if (command === 'read_file') return readFile.answer(payload);
      if (command === 'read_text') {
        host.reads.push(payload.path);
        if (host.slowReads) await new Promise((resolve) => setTimeout(resolve, 0));
        if (!disk.has(payload.path)) throw `Could not read ${payload.path}: No such file or directory`;
        return disk.get(payload.path);
      }
      if (command === 'save_file') {
        const path = decodeURIComponent(options.headers.path);
        host.writes.push(path);
        if (host.readOnly) throw `Could not write ${path}: Permission denied`;
        disk.set(path, new TextDecoder().decode(payload));
        return null;
      }
      throw `Command ${command} not found`;
    },
  },
};
installDomFakes();
globalThis.localStorage = { getItem: () => null, setItem: () => {} };
const { DesktopFile } = await import('../../../page/desktop.js');
const { editor } = await import('../../../page/app/arrange/model.js');
const { ui } = await import('../../../page/app/ui/ui.js');
const { fillHooks } = await import('../../../page/app/hooks.js');
const timing = await import('../../../page/app/library/stem-timing.js');
const { syncStemGroups, shareStemTiming } = await import('../../../page/app/library/stem-sync.js');
const { ensureDecoded } = await import('../../../page/app/library/decoding.js');
const { DSP } = await import('../../../page/dsp.js');
const { stubMeasurements } = await import('../support/measure-stubs.js');
const { createBuffer } = await import('../support/audio-files.js');
const { STEM_DIR_RE, stemRank, stemDir, timingFileText, parseStemTiming, readStemTiming, writeStemTiming, stemTimingFiles } = timing;

// The names of the songs whose library row was written, in order.
const rows = [];
fillHooks({
  audio: () => ({ createBuffer, sampleRate: 1000 }),
});
stubMeasurements(DSP, { tempo: () => ({ bpm: 126, firstBeat: 0.3 }), key: () => null });

const DIR = '/music/Song (4 stems)';
let nextId = 0;
function stem(name, fields = {}, dir = DIR) {
  const src = {
    id: `s${nextId++}`, name, path: name, folder: null, size: 10, lastModified: 1,
    file: new DesktopFile(`${dir}/${name}`, name, 10, 1),
    bpm: null, detectedBpm: null, firstBeat: 0, detectedFirstBeat: null, beatmatch: true, analyzed: false, buffer: null,
    // a stretched copy that a change of timing leaves unneeded
    stretches: new Map([['unneeded', []]]), stretchPending: new Set(),
    ...fields,
  };
  editor.sources.set(src.id, src);
  ui.libRows.set(src.id, libraryRow(name));
  return src;
}

// A library row of plain records whose name cell reports each write.
function libraryRow(name) {
  const node = () => {
    const classes = new Set();
    return { textContent: '', title: '', classList: { contains: (c) => classes.has(c), toggle: (c, on) => (on ? classes.add(c) : classes.delete(c)) } };
  };
  const cells = Array.from({ length: 6 }, node);
  Object.defineProperty(cells[1], 'textContent', { get: () => '', set: () => rows.push(name) });
  return { ...node(), children: cells };
}
const restretched = () => [...editor.sources.values()].filter((src) => !src.stretches.has('unneeded')).map((src) => src.name);

beforeEach(() => {
  disk.clear();
  stemTimingFiles.clear();
  editor.sources.clear();
  ui.libRows.clear();
  Object.assign(host, { reads: [], writes: [], readOnly: false, slowReads: false });
  rows.length = 0;
});

describe('stems folders and ranks', () => {
  // [file name, the source's paths, stems folder or null, rank]
  const cases = [
    ['drums.wav', { absPath: '/m/Song (4 stems)/drums.wav' }, '/m/Song (4 stems)', 0],
    ['Drums 2.wav', { path: 'Song (6 stems) 3/Drums 2.wav', folder: 'Lib' }, 'Lib/Song (6 stems) 3', 0],
    ['kick.wav', { serverPath: 'C:\\Stems\\Song (4 stems fast, mp3)\\kick.wav' }, 'C:\\Stems\\Song (4 stems fast, mp3)', 99],
    ['vocals.mp3', { path: 'Song (Vocals + Instrumental) 2/vocals.mp3' }, 'Song (Vocals + Instrumental) 2', 6],
    ['instrumental.wav', { path: 'Song (2 STEMS)/instrumental.wav' }, 'Song (2 STEMS)', 3],
    ['bass.wav', { path: 'Song (stems)/bass.wav' }, null, 1],
    ['bassline.wav', { path: 'Song (4 stems) copy/bassline.wav' }, null, 99],
    ['other.flac', { path: 'other.flac' }, null, 2],
    ['piano.wav', { stemOf: '/m/Song (6 stems)', path: 'Voice/piano.wav' }, '/m/Song (6 stems)', 4],
    // the first path with a separator and a stems parent wins, in the order absPath, disk, server, library
    ['guitar.wav', { absPath: '/old/place/guitar.wav', serverPath: '/x/Song (6 stems)/guitar.wav', path: 'B (4 stems)/guitar.wav' }, '/x/Song (6 stems)', 5],
  ];
  for (const [name, paths, dir, rank] of cases) {
    test(`${name} in ${JSON.stringify(paths)}`, () => {
      const src = { name, path: name, folder: null, file: null, ...paths };
      assert.equal(stemDir(src), dir);
      assert.equal(stemRank(src), rank);
    });
  }

  test('the folder name pattern', () => {
    for (const name of ['Song (4 stems)', 'Song (4 stems fast, mp3)', 'Song (vocals + instrumental) 2', 'A (12 Stems Fast)']) {
      assert.ok(STEM_DIR_RE.test(name), name);
    }
    for (const name of ['Song (stems)', 'Song (4 stems) x', 'Song (4 stems, wav)', 'Song (4 stems)2', 'Song 4 stems']) {
      assert.ok(!STEM_DIR_RE.test(name), name);
    }
  });

  test('a desktop file gives its disk folder', () => {
    assert.equal(stemDir(stem('drums.wav')), DIR);
  });
});

describe('the timing file', () => {
  test('is written with one-space indentation, its keys in order and absent values as null', () => {
    const src = { name: 'drums.wav', beatmatch: true, detectedFirstBeat: 0.02, bpm: 124, firstBeat: 0.5 };
    assert.equal(timingFileText(src), [
      '{', ' "song": "drums.wav",', ' "bpm": 124,', ' "detectedBpm": null,', ' "firstBeat": 0.5,',
      ' "detectedFirstBeat": 0.02,', ' "beatMap": null,', ' "beatmatch": true', '}',
    ].join('\n'));
  });

  test('a beat map is written as its list of anchors', () => {
    const text = timingFileText({ name: 'a.wav', bpm: 90, beatMap: [{ t: 0, beat: 0 }, { t: 1, beat: 2 }] });
    assert.match(text, / "beatMap": \[\n {2}\{\n {3}"t": 0,\n {3}"beat": 0\n {2}\},/);
  });

  const valid = { song: 'x.wav', bpm: 100, detectedBpm: 99.5, firstBeat: 0.1, detectedFirstBeat: 0.1, beatMap: null, beatmatch: false };
  test('the reader takes a valid file, with or without a byte-order mark, and ignores the song', () => {
    const expected = { bpm: 100, detectedBpm: 99.5, firstBeat: 0.1, detectedFirstBeat: 0.1, beatMap: null, beatmatch: false };
    assert.deepEqual(parseStemTiming(JSON.stringify(valid)), expected);
    assert.deepEqual(parseStemTiming('\uFEFF' + JSON.stringify(valid)), expected);
    assert.deepEqual(parseStemTiming('{"bpm": 87}'),
      { bpm: 87, detectedBpm: null, firstBeat: null, detectedFirstBeat: null, beatMap: null, beatmatch: null });
  });

  const refused = {
    'a zero tempo': { ...valid, bpm: 0 },
    'no tempo': { ...valid, bpm: undefined },
    'a negative tempo': { ...valid, bpm: -120 },
    'a tempo as text': { ...valid, bpm: '120' },
    'a list': [valid],
  };
  for (const [what, data] of Object.entries(refused)) {
    test(`the reader refuses ${what}`, () => assert.equal(parseStemTiming(JSON.stringify(data)), null));
  }
  test('the reader refuses bad JSON after a byte-order mark, and an overflowing tempo', () => {
    assert.equal(parseStemTiming('\uFEFF{"bpm": 120,'), null);
    assert.equal(parseStemTiming('{"bpm": 1e999}'), null);
  });
  test('a damaged beat map counts as none', () => {
    for (const beatMap of [[{ t: 0, beat: 0 }], [{ t: 1, beat: 0 }, { t: 0, beat: 1 }], [{ t: 0, beat: 0 }, { t: 1, beat: 'x' }], 'map']) {
      assert.equal(parseStemTiming(JSON.stringify({ ...valid, beatMap })).beatMap, null, JSON.stringify(beatMap));
    }
    const map = [{ t: 0.2, beat: 0 }, { t: 0.7, beat: 1 }];
    assert.deepEqual(parseStemTiming(JSON.stringify({ ...valid, beatMap: map })).beatMap, map);
  });
});

describe('reading and writing through the host', () => {
  test('a folder is read once, concurrent readers included; a relative folder not at all', async () => {
    disk.set(`${DIR}/corvessa.json`, '{"bpm": 101}');
    const [a, b] = await Promise.all([readStemTiming(DIR), readStemTiming(DIR)]);
    assert.equal(a.bpm, 101);
    assert.equal(b, a);
    assert.equal((await readStemTiming(DIR)).bpm, 101);
    assert.equal(await readStemTiming('Lib/Song (4 stems)'), null);
    assert.deepEqual(host.reads, [`${DIR}/corvessa.json`]);
  });

  test('a missing or unreadable file is no timing', async () => {
    assert.equal(await readStemTiming(DIR), null);
    disk.set('/m/B (4 stems)/corvessa.json', 'not json');
    assert.equal(await readStemTiming('/m/B (4 stems)'), null);
  });

  test('a write reaches the cache at once and the file beside the stems; a failed write stays silent', async () => {
    const src = stem('drums.wav', { bpm: 128, firstBeat: 0.25 });
    const writing = writeStemTiming(DIR, src);
    assert.equal((await readStemTiming(DIR)).bpm, 128, 'cached before the file is written');
    await writing;
    assert.equal(disk.get(`${DIR}/corvessa.json`), timingFileText(src));
    host.readOnly = true;
    src.bpm = 130;
    await writeStemTiming(DIR, src);
    assert.equal((await readStemTiming(DIR)).bpm, 130);
    assert.deepEqual(host.reads, [], 'nothing was read');
  });

  test('no write without a tempo or for a relative folder', async () => {
    await writeStemTiming(DIR, stem('drums.wav'));
    await writeStemTiming('Song (4 stems)', stem('bass.wav', { bpm: 90 }));
    assert.deepEqual(host.writes, []);
  });
});

describe('bringing stems into line', () => {
  test('the folder\'s timing file wins; each stem that differs is changed and reported', async () => {
    disk.set(`${DIR}/corvessa.json`, JSON.stringify({ song: 'Song.mp3', bpm: 120, detectedBpm: 119.8, firstBeat: 0.4, detectedFirstBeat: 0.4, beatMap: null, beatmatch: true }));
    const drums = stem('drums.wav', { bpm: 121, firstBeat: 0.3, detectedBpm: 121 });
    const vocals = stem('vocals.wav');
    const same = stem('bass.wav', { bpm: 120, detectedBpm: 119.8, firstBeat: 0.4, detectedFirstBeat: 0.4, beatMap: null, beatmatch: true });
    const elsewhere = stem('drums.wav', { bpm: 90 }, '/music/Loose');
    const changes = await syncStemGroups([drums, vocals, same, elsewhere, drums]);
    assert.deepEqual(changes.map((c) => [c.src.name, c.oldBpm, c.oldFirstBeat]), [['drums.wav', 121, 0.3], ['vocals.wav', null, 0]]);
    for (const src of [drums, vocals]) {
      assert.deepEqual([src.bpm, src.firstBeat, src.detectedBpm, src.analyzed], [120, 0.4, 119.8, true]);
    }
    assert.equal(elsewhere.bpm, 90);
    assert.deepEqual(rows, ['drums.wav', 'vocals.wav']);
    assert.deepEqual(host.writes, [], 'a folder with a timing file is not rewritten');
  });

  test('without a timing file the drums lead, and their timing is saved for the folder', async () => {
    const vocals = stem('vocals.wav', { bpm: 122, detectedBpm: 122, firstBeat: 0.2 });
    const bass = stem('bass.wav', { bpm: 119, detectedBpm: 119, firstBeat: 0.1 });
    const drums = stem('drums.wav', { bpm: 120, detectedBpm: 120, firstBeat: 0.5, buffer: {} });
    const changes = await syncStemGroups([vocals, bass, drums]);
    assert.deepEqual(changes.map((c) => c.src.name), ['vocals.wav', 'bass.wav']);
    assert.deepEqual([vocals.bpm, bass.bpm, vocals.firstBeat, bass.firstBeat], [120, 120, 0.5, 0.5]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    assert.equal(JSON.parse(disk.get(`${DIR}/corvessa.json`)).song, 'drums.wav');
    assert.deepEqual(await syncStemGroups([vocals, bass, drums]), [], 'in line the second time');
  });

  test('a lead never measured is decoded and measured first; its row shows the result and its audio is let go', async () => {
    const drums = stem('drums.wav');
    const other = stem('other.wav', { bpm: 90, detectedBpm: 90 });
    const changes = await syncStemGroups([other, drums]);
    assert.deepEqual(changes.map((c) => c.src.name), ['other.wav']);
    assert.deepEqual([drums.bpm, other.bpm, other.firstBeat, drums.buffer], [126, 126, 0.3, null]);
    assert.ok(rows.includes('drums.wav'), 'the lead\'s row is refreshed');
  });

  test('a stem its decoding measures is brought into line with its lead, once however many waited for the decoding', async () => {
    stem('drums.wav', { bpm: 120, detectedBpm: 120, firstBeat: 0.5, buffer: {} });
    const vocals = stem('vocals.wav');
    vocals.file.arrayBuffer = async () => new ArrayBuffer(8);
    host.slowReads = true;
    await Promise.all([ensureDecoded(vocals), ensureDecoded(vocals)]);
    assert.deepEqual([vocals.detectedBpm, vocals.bpm, vocals.firstBeat], [126, 126, 0.3], 'measured');
    while (vocals.bpm !== 120) await new Promise((resolve) => setTimeout(resolve, 0));
    assert.equal(vocals.firstBeat, 0.5);
    // Whatever a second bringing into line would do has been done two tasks later.
    for (let turn = 0; turn < 2; turn++) await new Promise((resolve) => setTimeout(resolve, 0));
    assert.deepEqual(host.writes, [`${DIR}/corvessa.json`], "the lead's timing is written once");
  });

  test('a lead without a tempo leaves the group alone', async () => {
    const drums = stem('drums.wav', { detectedBpm: 0, analyzed: true });
    const bass = stem('bass.wav', { bpm: 99, detectedBpm: 99 });
    assert.deepEqual(await syncStemGroups([bass, drums]), []);
    assert.equal(bass.bpm, 99);
  });

  test('a tempo set by hand goes to every sibling and into the timing file', async () => {
    const drums = stem('drums.wav', { bpm: 100, detectedBpm: 120, beatMap: null, buffer: {} });
    const bass = stem('bass.wav', { bpm: 120, beatMap: [{ t: 0, beat: 0 }, { t: 0.5, beat: 1 }] });
    const vocals = stem('vocals.wav', { bpm: 120, buffer: {} });
    const placeholder = stem('other.wav', { bpm: 120, missing: true });
    shareStemTiming(drums);
    assert.deepEqual([bass.bpm, vocals.bpm, placeholder.bpm], [100, 100, 120]);
    assert.equal(bass.beatMap, null);
    assert.deepEqual(restretched(), ['vocals.wav']);
    assert.equal((await readStemTiming(DIR)).bpm, 100);
  });
});
