// Loop tempo from RIFF "acid" and AIFF "basc" chunks and from file names, and how it is applied.
// The chunks are read from bytes in the page, or by parts of a file on disk through the host
// (page API faked), which skip the audio.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { chunk, container } from '../support/audio-files.js';
import { fakeReadFile } from '../support/read-file-fake.js';

const onDisk = new Map();
const readFile = fakeReadFile((path) => onDisk.get(path));
globalThis.__SHELL__ = {
  core: {
    invoke: async (command, payload) => {
      if (command === 'read_file') return readFile.answer(payload);
      throw `Command ${command} not found`;
    },
  },
};
const { applyLoopInfo, readLoopInfo } = await import('../../../page/app/library/loop-info.js');
const { partsOfBytes } = await import('../../../page/app/library/chunk-reading.js');
const { filePartsFromHost } = await import('../../../page/app/library/host-file-parts.js');

// The loop information of `bytes` as a file on disk, and the host's reads it took.
async function readOnDisk(bytes, name) {
  const path = `/music/${name}`;
  onDisk.set(path, bytes);
  readFile.reads.length = 0;
  const info = await readLoopInfo(filePartsFromHost(path), name);
  return { info, reads: readFile.reads.filter((read) => read.path === path) };
}

function acid({ flags = 0, beats = 0, tempo = 0, size = 24 }) {
  const data = new DataView(new ArrayBuffer(size));
  data.setUint32(0, flags, true);
  data.setUint32(12, beats, true);
  if (size >= 24) data.setFloat32(20, tempo, true);
  return chunk('acid', new Uint8Array(data.buffer), true);
}
const fmt = chunk('fmt ', new Uint8Array(16), true);
const odd = chunk('LIST', new Uint8Array(5), true); // odd size: padded
const wav = (...chunks) => container('RIFF', 'WAVE', chunks, true);

function basc(beats, size = 84) {
  const data = new DataView(new ArrayBuffer(size));
  if (size >= 8) data.setUint32(4, beats, false);
  return chunk('basc', new Uint8Array(data.buffer), false);
}
const aiff = (type, ...chunks) => container('FORM', type, chunks, false);

describe('readLoopInfo', () => {
  const cases = [
    ['an ACID one-shot', wav(fmt, acid({ flags: 1, beats: 8, tempo: 120 })), 'x.wav',
      { kind: 'ACID one-shot', oneShot: true, nameOnly: false }],
    ['an ACID loop with beats and tempo, after an odd-sized chunk', wav(fmt, odd, acid({ beats: 8, tempo: 97.5 })), 'x.wav',
      { kind: 'ACID loop', beats: 8, bpm: 97.5, oneShot: false, nameOnly: false }],
    ['an ACID loop whose tempo is out of range', wav(acid({ beats: 16, tempo: 1000 })), 'x.wav',
      { kind: 'ACID loop', beats: 16, bpm: null, oneShot: false, nameOnly: false }],
    ['an ACID loop with a tempo and no beats', wav(acid({ tempo: 20 })), 'x.wav',
      { kind: 'ACID loop', beats: null, bpm: 20, oneShot: false, nameOnly: false }],
    ['an empty ACID chunk falls back to the name', wav(acid({})), 'Beat 90bpm.wav',
      { kind: 'loop (tempo from its name)', bpm: 90, oneShot: false, nameOnly: true }],
    ['an ACID chunk under 24 bytes is ignored', wav(acid({ beats: 8, size: 20 })), 'x.wav', null],
    ['an Apple Loop', aiff('AIFF', chunk('COMM', new Uint8Array(18), false), basc(4)), 'x.aif',
      { kind: 'Apple Loop', beats: 4, oneShot: false, nameOnly: false }],
    ['an Apple Loop in an AIFC', aiff('AIFC', basc(12, 10)), 'x.aif',
      { kind: 'Apple Loop', beats: 12, oneShot: false, nameOnly: false }],
    ['a basc chunk with no beats', aiff('AIFF', basc(0)), 'x.aif', null],
    ['a little-endian acid id in an AIFF is not read', aiff('AIFF', acid({ beats: 8 })), 'x.aif', null],
    ['a chunk reaching past the end', wav(fmt, acid({ beats: 8, tempo: 120 }).subarray(0, 20)), 'Loop 100 BPM.wav',
      { kind: 'loop (tempo from its name)', bpm: 100, oneShot: false, nameOnly: true }],
    ['bytes that are no RIFF or AIFF', new Uint8Array([1, 2, 3]), 'song.mp3', null],
  ];
  for (const [name, bytes, fileName, expected] of cases) {
    test(name, async () => {
      assert.deepEqual(await readLoopInfo(partsOfBytes(bytes), fileName), expected);
      assert.deepEqual(await readLoopInfo(partsOfBytes(bytes.slice().buffer), fileName), expected, 'as an ArrayBuffer');
      assert.deepEqual(await readLoopInfo(partsOfBytes(bytes.subarray(0)), fileName), expected, 'as a view');
      assert.deepEqual((await readOnDisk(bytes, fileName)).info, expected, 'by parts of a file on disk');
    });
  }

  // Chunks after the audio: a real file of minutes keeps its loop chunk behind megabytes of it.
  const AUDIO_BYTES = 24 << 20;
  const audio = (id, littleEndian) => chunk(id, new Uint8Array(AUDIO_BYTES + 1).fill(0x55), littleEndian);
  const afterTheAudio = [
    ['a WAV whose acid chunk follows a large data chunk', wav(fmt, odd, audio('data', true), acid({ beats: 8, tempo: 120 })), 'take.wav',
      { kind: 'ACID loop', beats: 8, bpm: 120, oneShot: false, nameOnly: false }],
    ['an AIFF whose basc chunk follows a large SSND chunk', aiff('AIFF', chunk('COMM', new Uint8Array(18), false), audio('SSND', false), basc(16)), 'take.aif',
      { kind: 'Apple Loop', beats: 16, oneShot: false, nameOnly: false }],
    ['a WAV whose data chunk claims more than the file holds', wav(fmt, audio('data', true).subarray(0, 4096)), 'Beat 90bpm.wav',
      { kind: 'loop (tempo from its name)', bpm: 90, oneShot: false, nameOnly: true }],
  ];
  for (const [name, bytes, fileName, expected] of afterTheAudio) {
    test(`${name}: found by a few small parts that skip the audio`, async () => {
      const { info, reads } = await readOnDisk(bytes, fileName);
      assert.deepEqual(info, expected);
      assert.ok(reads.length <= 3, `${reads.length} reads`);
      for (const read of reads) assert.notEqual(read.offset, undefined, 'no read of the whole file');
      const read = reads.reduce((sum, { answered }) => sum + answered, 0);
      assert.ok(read <= 3 * 4096, `${read} bytes read`);
      assert.deepEqual(await readLoopInfo(partsOfBytes(bytes), fileName), expected, 'the same from bytes in the page');
    });
  }

  test('a file on disk that cannot be read fails with the host\'s message', async () => {
    await assert.rejects(readLoopInfo(filePartsFromHost('/music/gone.wav'), 'gone.wav'),
      (error) => error === 'Could not read /music/gone.wav: No such file or directory');
  });

  test('tempo in the file name', async () => {
    const names = {
      'Drums 128 BPM.wav': 128,
      'loop_96bpm.aif': 96,
      'Pad 85 bpm.wav': 85,
      'pad-110-bpm.wav': 110,
      'Pad 92.5_BPM.wav': 92.5,
      'x 200bpm.wav': 200,
      'x 60 bpm.wav': 60,
      'Loop 45 BPM.wav': null,
      'Take 2024bpm.wav': null,
      'Take 1.120bpm.wav': null,
      'x 201 bpm.wav': null,
      'x 120 beats.wav': null,
      'x 120.wav': null,
    };
    for (const [name, bpm] of Object.entries(names)) {
      assert.equal((await readLoopInfo(partsOfBytes(new Uint8Array(0)), name))?.bpm ?? null, bpm, name);
    }
  });
});

describe('applyLoopInfo', () => {
  const fresh = (fields = {}) => ({ bpm: null, detectedBpm: null, firstBeat: 0.3, detectedFirstBeat: null, beatmatch: true, ...fields });

  test('no information asks for measuring', () => {
    assert.equal(applyLoopInfo(fresh(), null, 4), false);
  });

  test('a one-shot plays unstretched without a tempo', () => {
    const src = fresh();
    assert.equal(applyLoopInfo(src, { kind: 'ACID one-shot', oneShot: true, nameOnly: false }, 1), true);
    assert.deepEqual(src, { ...fresh(), loopKind: 'ACID one-shot', beatmatch: false, detectedBpm: 0 });
  });

  test('a beat count sets the tempo from the duration, whatever the chunk states', () => {
    const src = fresh();
    assert.equal(applyLoopInfo(src, { kind: 'ACID loop', beats: 8, bpm: 97, oneShot: false, nameOnly: false }, 4), true);
    assert.deepEqual(src, { ...fresh(), loopKind: 'ACID loop', bpm: 120, detectedBpm: 120, firstBeat: 0, detectedFirstBeat: 0 });
  });

  test('the tempo is rounded to 3 decimals and a tempo already set stays', () => {
    const src = fresh({ bpm: 100 });
    assert.equal(applyLoopInfo(src, { kind: 'Apple Loop', beats: 7, oneShot: false, nameOnly: false }, 3), true);
    assert.equal(src.detectedBpm, 140);
    const thirds = fresh({ bpm: 100 });
    applyLoopInfo(thirds, { kind: 'Apple Loop', beats: 4, oneShot: false, nameOnly: false }, 2.1);
    assert.equal(thirds.detectedBpm, 114.286);
    assert.equal(thirds.bpm, 100);
  });

  test('tempos from names of long files and tempos out of range are measured instead', () => {
    const named = { kind: 'loop (tempo from its name)', bpm: 128, oneShot: false, nameOnly: true };
    const loop = (beats, bpm) => ({ kind: 'ACID loop', beats, bpm, oneShot: false, nameOnly: false });
    const cases = [
      [named, 240, false],
      [named, 60, true],
      [named, 12, true],
      [loop(1, null), 10, false], // 6 BPM
      [loop(100, null), 10, false], // 600 BPM
      [loop(null, null), 10, false],
      [loop(null, 90), null, true],
    ];
    for (const [info, duration, accepted] of cases) {
      const src = fresh();
      assert.equal(applyLoopInfo(src, info, duration), accepted, `${info.kind} ${info.beats} ${duration}s`);
      if (!accepted) assert.deepEqual(src, fresh(), 'left untouched');
    }
  });
});
