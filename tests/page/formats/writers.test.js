import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { aiffPieces, encodeAiff } from '../../../page/app/formats/aiff.js';
import { FORMATS } from '../../../page/app/formats/formats.js';
import { pcmBytes } from '../../../page/app/formats/pcm.js';
import { encodeWav, wavPieces } from '../../../page/app/formats/wav.js';
import { program, seededRandom } from '../support/signals.js';

const noDither = () => 0.5;
const hex = (text) => Uint8Array.from(text.replace(/\s+/g, '').match(/../g) ?? [], (b) => parseInt(b, 16));
const bytesOf = async (blob) => new Uint8Array(await blob.arrayBuffer());

// 16-bit stereo: silence, full scale, halves (rounded upward), and a value clipped to full scale.
const STEREO = [new Float32Array([0, 1, -1]), new Float32Array([0.5, -0.5, 1.5])];
// 24-bit mono with an odd frame count: 9 data bytes and a pad byte.
const MONO = [new Float32Array([-1, 0.5, 1e-7])];
const FLOAT = [new Float32Array([1.5]), new Float32Array([-0.25])];

test('golden files', async () => {
  const cases = [
    ['wav 16-bit stereo', encodeWav(STEREO, 44100, 16, noDither), 'audio/wav',
      `52494646 30000000 57415645 666d7420 10000000 0100 0200 44ac0000 10b10200 0400 1000
       64617461 0c000000  0000 0040 ff7f 01c0 0180 ff7f`],
    ['wav 24-bit mono, odd size', encodeWav(MONO, 48000, 24), 'audio/wav',
      `52494646 2e000000 57415645 666d7420 10000000 0100 0100 80bb0000 80320200 0300 1800
       64617461 09000000  010080 000040 010000  00`],
    ['wav 32-bit float keeps values over full scale', encodeWav(FLOAT, 22050, 32), 'audio/wav',
      `52494646 2c000000 57415645 666d7420 10000000 0300 0200 22560000 10b10200 0800 2000
       64617461 08000000  0000c03f 000080be`],
    ['wav without frames', encodeWav([new Float32Array(0)], 44100, 24), 'audio/wav',
      `52494646 24000000 57415645 666d7420 10000000 0100 0100 44ac0000 cc040200 0300 1800
       64617461 00000000`],
    ['aiff 16-bit stereo', encodeAiff(STEREO, 44100, 16, noDither), 'audio/aiff',
      `464f524d 0000003a 41494646 434f4d4d 00000012 0002 00000003 0010 400eac44000000000000
       53534e44 00000014 00000000 00000000  0000 4000 7fff c001 8001 7fff`],
    ['aiff 24-bit mono, odd size', encodeAiff(MONO, 48000, 24), 'audio/aiff',
      `464f524d 00000038 41494646 434f4d4d 00000012 0001 00000003 0018 400ebb80000000000000
       53534e44 00000011 00000000 00000000  800001 400000 000001  00`],
    ['aiff without frames', encodeAiff([new Float32Array(0), new Float32Array(0)], 96000, 16), 'audio/aiff',
      `464f524d 0000002e 41494646 434f4d4d 00000012 0002 00000000 0010 400fbb80000000000000
       53534e44 00000008 00000000 00000000`],
  ];
  for (const [name, blob, type, expected] of cases) {
    assert.equal(blob.type, type, name);
    assert.deepEqual(await bytesOf(blob), hex(expected), name);
  }
});

test('one second of 16-bit stereo at 44100 Hz', async () => {
  const second = [new Float32Array(44100), new Float32Array(44100)];
  const bytes = await bytesOf(encodeWav(second, 44100, 16));
  const view = new DataView(bytes.buffer);
  assert.equal(bytes.length, 176444);
  assert.equal(view.getUint32(28, true), 176400);
  assert.equal(view.getUint16(32, true), 4);
});

test('16-bit dither is the difference of two uniform numbers, one step wide', () => {
  const cases = [
    { randoms: [0.9, 0.1], expected: 1 },
    { randoms: [0.1, 0.9], expected: -1 },
    { randoms: [0.3, 0.3], expected: 0 },
    { randoms: [0.6, 0.4], expected: 0 },
  ];
  for (const { randoms, expected } of cases) {
    const queue = [...randoms];
    const data = pcmBytes([new Float32Array(1)], 16, true, () => queue.shift());
    assert.equal(new DataView(data.buffer).getInt16(0, true), expected, JSON.stringify(randoms));
    assert.equal(queue.length, 0);
  }
  // Digital silence with a real source: only -1, 0 and +1, and not all zeros.
  const data = pcmBytes([new Float32Array(20000)], 16, true, seededRandom(5));
  const values = new Set(new Int16Array(data.buffer));
  assert.deepEqual([...values].sort(), [-1, 0, 1]);
});

test('files past the 4 GB size fields are refused before anything is built', () => {
  // Channel stand-ins that only have a length: the refusal comes before any sample is read.
  const long = (frames, count) => Array.from({ length: count }, () => ({ length: frames }));
  const cases = [
    ['WAV', () => encodeWav(long(2 ** 29, 2), 48000, 32)],
    ['WAV', () => encodeWav(long(0x3fffffff, 2), 48000, 16)],  // 36 + data just passes 4 GB
    ['AIFF', () => encodeAiff(long(2 ** 30, 2), 48000, 16)],
  ];
  for (const [format, write] of cases) {
    assert.throws(write, new RegExp(`more than a ${format} file can hold \\(4 GB\\)`));
  }
  assert.throws(() => encodeAiff(STEREO, 44100, 32), /AIFF is written with 16, 24 bits/);
  assert.throws(() => encodeWav(STEREO, 44100, 8), /WAV is written with 16, 24, 32 bits/);
});

test('the format table', () => {
  assert.deepEqual(Object.keys(FORMATS), ['wav', 'aiff', 'mp3']);
  assert.deepEqual(FORMATS.aiff.bits, [16, 24]);
  assert.equal(FORMATS.mp3.mime, 'audio/mpeg');
});

// What other programs make of the files: format, rate, channels, length and the samples (sox
// decodes through 32-bit integers, so even float samples come back within about 2^-24).
test('sox, ffprobe and libsndfile read the files back', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'sonavell-writers-'));
  try {
    const cases = [
      { encode: encodeWav, bits: 16, rate: 44100, channels: 2, frames: 4411, codec: 'pcm_s16le', sndfile: 0x10002, step: 2 / 32768 },
      { encode: encodeWav, bits: 24, rate: 48000, channels: 1, frames: 4801, codec: 'pcm_s24le', sndfile: 0x10003, step: 2 / 8388608 },
      { encode: encodeWav, bits: 32, rate: 96000, channels: 2, frames: 9601, codec: 'pcm_f32le', sndfile: 0x10006, step: 1e-7 },
      { encode: encodeAiff, bits: 16, rate: 48000, channels: 1, frames: 4801, codec: 'pcm_s16be', sndfile: 0x20002, step: 2 / 32768 },
      { encode: encodeAiff, bits: 24, rate: 44100, channels: 2, frames: 4411, codec: 'pcm_s24be', sndfile: 0x20003, step: 2 / 8388608 },
    ];
    for (const c of cases) {
      const name = `${c.bits}-bit ${c.channels}ch ${c.encode === encodeWav ? 'wav' : 'aiff'}`;
      const channels = program(c.rate, c.channels, c.frames / c.rate, c.bits, -6);
      const file = join(dir, `${name.replace(/ /g, '-')}.${c.encode === encodeWav ? 'wav' : 'aiff'}`);
      writeFileSync(file, await bytesOf(c.encode(channels, c.rate, c.bits)));

      const sox = (flag) => execFileSync('sox', ['--i', flag, file], { encoding: 'utf8' }).trim();
      assert.deepEqual([sox('-r'), sox('-c'), sox('-s'), sox('-b')],
        [String(c.rate), String(c.channels), String(c.frames), String(c.bits)], name);

      const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_entries',
        'stream=codec_name,sample_rate,channels,duration_ts', '-of', 'json', file], { encoding: 'utf8' })).streams[0];
      assert.deepEqual(probe, { codec_name: c.codec, sample_rate: String(c.rate), channels: c.channels, duration_ts: c.frames }, name);

      const info = execFileSync('sndfile-info', [file], { encoding: 'utf8' });
      const field = (label) => info.match(new RegExp(`^${label}\\s*: (\\S+)`, 'm'))?.[1];
      assert.deepEqual([field('Sample Rate'), field('Frames'), field('Channels'), Number(field('Format'))],
        [String(c.rate), String(c.frames), String(c.channels), c.sndfile], name);

      const raw = execFileSync('sox', [file, '-t', 'raw', '-e', 'floating-point', '-b', '32', '-L', '-']);
      const decoded = new Float32Array(raw.buffer, raw.byteOffset, raw.length / 4);
      assert.equal(decoded.length, c.frames * c.channels, name);
      let worst = 0;
      for (let i = 0; i < c.frames; i++) {
        for (let ch = 0; ch < c.channels; ch++) {
          worst = Math.max(worst, Math.abs(decoded[i * c.channels + ch] - channels[ch][i]));
        }
      }
      assert.ok(worst <= c.step, `${name}: samples differ by ${worst}`);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// Files longer than a piece, an odd frame count for the pad byte, 16-bit dither drawn from one
// source across the pieces: the pieces joined are the whole file's bytes.
test('the pieces of a file join into the file the writer makes whole', async () => {
  const channels = program(44100, 2, 25, 3, -6).map((c) => c.subarray(0, 1100001));
  const mono = [channels[0]];
  for (const [name, whole, pieces] of [
    ['wav 16-bit', (r) => encodeWav(channels, 44100, 16, r), (r) => wavPieces(channels, 44100, 16, r)],
    ['wav 24-bit mono', (r) => encodeWav(mono, 44100, 24, r), (r) => wavPieces(mono, 44100, 24, r)],
    ['aiff 16-bit', (r) => encodeAiff(channels, 44100, 16, r), (r) => aiffPieces(channels, 44100, 16, r)],
    ['aiff 24-bit mono', (r) => encodeAiff(mono, 44100, 24, r), (r) => aiffPieces(mono, 44100, 24, r)],
  ]) {
    const parts = [...pieces(seededRandom(9))];
    assert.ok(parts.length > 3, `${name}: ${parts.length} pieces`);
    assert.deepEqual(await bytesOf(new Blob(parts)), await bytesOf(whole(seededRandom(9))), name);
  }
});
