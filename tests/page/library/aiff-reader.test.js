// The page's own AIFF reader against files written by sox and ffmpeg, and damaged headers.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { decodeAiff } from '../../../page/app/library/aiff-reader.js';
import { bytesOf, chunk, container, createBuffer, ffmpeg, referenceChannels, sox, tempFolder } from '../support/audio-files.js';

let temp;
before(() => {
  temp = tempFolder();
});
after(() => temp.remove());

function assertSamplesMatch(buffer, reference, tolerance) {
  assert.equal(buffer.numberOfChannels, reference.length);
  for (let c = 0; c < reference.length; c++) {
    const got = buffer.getChannelData(c);
    assert.equal(got.length, reference[c].length, `channel ${c} length`);
    let worst = 0;
    for (let i = 0; i < got.length; i++) worst = Math.max(worst, Math.abs(got[i] - reference[c][i]));
    assert.ok(worst <= tolerance, `channel ${c} differs by ${worst}`);
  }
}

describe('files written by the tools', () => {
  // Each is a two-channel 0.25 s chirp, so that channels and byte order both show.
  const variants = [
    { name: 'sox 16-bit AIFF', make: (f) => sox('-n', '-r', '44100', '-c', '2', '-b', '16', f, 'synth', '0.25', 'sine', '200-4000', 'sine', '300') },
    { name: 'sox 24-bit AIFF at 48 kHz', make: (f) => sox('-n', '-r', '48000', '-c', '2', '-b', '24', f, 'synth', '0.25', 'sine', '200-4000', 'square', '300') },
    { name: 'sox 8-bit AIFF', make: (f) => sox('-n', '-r', '22050', '-c', '1', '-b', '8', f, 'synth', '0.25', 'sine', '440'), channels: 1 },
    { name: 'ffmpeg 16-bit AIFF', codec: 'pcm_s16be' },
    { name: 'ffmpeg 24-bit AIFF', codec: 'pcm_s24be' },
    { name: 'ffmpeg 32-bit AIFF', codec: 'pcm_s32be' },
    { name: 'ffmpeg AIFC sowt (little-endian 16-bit)', codec: 'pcm_s16le' },
    { name: 'ffmpeg AIFC fl32', codec: 'pcm_f32be' },
    { name: 'ffmpeg AIFC fl64', codec: 'pcm_f64be' },
  ];
  for (const [index, variant] of variants.entries()) {
    test(variant.name, async (t) => {
      const file = join(temp.folder, `v${index}.aiff`);
      try {
        if (variant.make) variant.make(file);
        else ffmpeg('-f', 'lavfi', '-i', 'sine=frequency=330:duration=0.25:sample_rate=44100', '-f', 'lavfi',
          '-i', 'anoisesrc=duration=0.25:sample_rate=44100:amplitude=0.5', '-filter_complex', 'amerge=inputs=2',
          '-c:a', variant.codec, file);
      } catch (error) {
        t.skip(`this tool build cannot write it: ${error.stderr}`);
        return;
      }
      const channelCount = variant.channels ?? 2;
      const buffer = await decodeAiff(bytesOf(file), createBuffer);
      assert.ok(buffer, 'decoded');
      assertSamplesMatch(buffer, referenceChannels(file, channelCount), 1e-6);
    });
  }

  test('a truncated file decodes the whole frames that are present', async () => {
    const file = join(temp.folder, 'cut.aiff');
    sox('-n', '-r', '8000', '-c', '2', '-b', '16', file, 'synth', '0.5', 'sine', '440');
    const bytes = bytesOf(file);
    const whole = await decodeAiff(bytes, createBuffer);
    // Half a frame more than 1000 frames: the partial frame is dropped.
    const audioEnd = bytes.length;
    const cut = bytes.subarray(0, audioEnd - (whole.length - 1000) * 4 + 2);
    const buffer = await decodeAiff(cut, createBuffer);
    assert.equal(buffer.length, 1000);
    assert.deepEqual(buffer.getChannelData(1), whole.getChannelData(1).subarray(0, 1000));
  });
});

// A hand-made AIFF or AIFC: COMM fields as given, then two frames of 16-bit samples.
function aiff({ type = 'AIFF', channels = 1, frames = 2, bits = 16, rate = 44100, compression, ssnd = true, data }) {
  const comm = new DataView(new ArrayBuffer(compression ? 22 : 18));
  comm.setUint16(0, channels);
  comm.setUint32(2, frames);
  comm.setUint16(6, bits);
  const exponent = Math.floor(Math.log2(rate));
  comm.setUint16(8, 16383 + exponent);
  comm.setUint32(10, Math.floor((rate / 2 ** exponent) * 2 ** 31));
  if (compression) [...compression].forEach((ch, i) => comm.setUint8(18 + i, ch.charCodeAt(0)));
  const samples = data ?? new Uint8Array([0x40, 0x00, 0xc0, 0x00]);
  const ssndBody = new Uint8Array(8 + samples.length);
  ssndBody.set(samples, 8);
  const chunks = [chunk('COMM', new Uint8Array(comm.buffer), false)];
  if (ssnd) chunks.push(chunk('SSND', ssndBody, false));
  return container('FORM', type, chunks, false);
}

describe('hand-made headers', () => {
  const cases = [
    // Left to the platform decoder.
    ['a rate of 2000 Hz', aiff({ rate: 2000 })],
    ['a rate above 384 kHz', aiff({ rate: 400000 })],
    ['an AIFC in u-law', aiff({ type: 'AIFC', compression: 'ulaw' })],
    ['an AIFC in IMA ADPCM', aiff({ type: 'AIFC', compression: 'ima4' })],
    ['no channels', aiff({ channels: 0 })],
    ['no frames', aiff({ frames: 0 })],
    ['no SSND chunk', aiff({ ssnd: false })],
    ['a WAV file', container('RIFF', 'WAVE', [chunk('data', [0, 0], true)], true)],
    ['fewer than 12 bytes', new Uint8Array([0x46, 0x4f, 0x52, 0x4d, 0, 0, 0, 4, 0x41, 0x49])],
    ['nothing', new Uint8Array(0)],
  ];
  for (const [name, bytes] of cases) {
    test(name, async () => assert.equal(await decodeAiff(bytes, createBuffer), null));
  }

  test('the hand-made fixture itself decodes, so the cases above fail for their reason', async () => {
    const buffer = await decodeAiff(aiff({}), createBuffer);
    assert.deepEqual(Array.from(buffer.getChannelData(0)), [0.5, -0.5]);
    assert.equal(buffer.sampleRate, 44100);
    assert.equal((await decodeAiff(aiff({ type: 'AIFC', compression: 'NONE' }), createBuffer)).length, 2);
  });

  test('24-bit samples are assembled in the byte order of the file and sign-extended', async () => {
    // -0.5 and just under +1 in each byte order.
    const big = aiff({ bits: 24, data: new Uint8Array([0xc0, 0x00, 0x00, 0x7f, 0xff, 0xff]) });
    const little = aiff({ type: 'AIFC', compression: 'sowt', bits: 24, data: new Uint8Array([0x00, 0x00, 0xc0, 0xff, 0xff, 0x7f]) });
    for (const bytes of [big, little]) {
      assert.deepEqual(Array.from((await decodeAiff(bytes, createBuffer)).getChannelData(0)), [-0.5, 8388607 / 8388608]);
    }
  });

  test('every cut of a real header gives a buffer or null, never an exception', async () => {
    const file = join(temp.folder, 'short.aiff');
    sox('-n', '-r', '8000', '-c', '2', '-b', '24', file, 'synth', '0.01', 'sine', '440');
    const bytes = bytesOf(file);
    for (let length = 0; length <= 120; length++) {
      const result = await decodeAiff(bytes.subarray(0, length), createBuffer);
      assert.ok(result === null || result.length > 0, `cut at ${length}`);
    }
  });

  test('chunk sizes pointing past the end and garbage after FORM give null', async () => {
    const broken = aiff({});
    new DataView(broken.buffer).setUint32(16, 0xfffffff0); // COMM size
    assert.equal(await decodeAiff(broken, createBuffer), null);
    const noise = new Uint8Array(256).map((_, i) => (i * 73) & 255);
    noise.set([0x46, 0x4f, 0x52, 0x4d, 0, 0, 0, 248, 0x41, 0x49, 0x46, 0x46]);
    await assert.doesNotReject(decodeAiff(noise, createBuffer));
  });
});
