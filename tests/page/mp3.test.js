// The MP3 encoder script with the shipped LAME build, decoded again with ffmpeg.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import vm from 'node:vm';

const root = new URL('../../', import.meta.url);
const context = vm.createContext({ Blob, Int8Array, Int16Array, Int32Array, Float32Array, Float64Array, Math, Array, console });
vm.runInContext(readFileSync(new URL('node_modules/lamejs/lame.min.js', root), 'utf8'), context);
vm.runInContext(readFileSync(new URL('page/mp3.js', root), 'utf8'), context);
const { Mp3Stream } = context;

// The file of the whole channels in one slice, or cut where `ends` says.
function encodeMp3({ left, right, sampleRate, kbps }, ends = [left.length]) {
  const stream = new Mp3Stream(sampleRate, kbps);
  const parts = ends.flatMap((end, i) => {
    const from = ends[i - 1] ?? 0;
    const l = left.subarray(from, end);
    return stream.add(l, right === left ? l : right.subarray(from, end));
  });
  return new Blob([...parts, ...stream.finish()], { type: 'audio/mpeg' });
}

const RATE = 44100;
const sine = (seconds, hz, amplitude = 0.5, rate = RATE) =>
  Float32Array.from({ length: Math.round(seconds * rate) }, (_, i) => amplitude * Math.sin((2 * Math.PI * hz * i) / rate));

// ffprobe's stream facts and the decoded planar channels.
async function decoded(blob) {
  const dir = mkdtempSync(join(tmpdir(), 'mp3-test-'));
  try {
    const file = join(dir, 'x.mp3');
    writeFileSync(file, Buffer.from(await blob.arrayBuffer()));
    const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-show_format', '-of', 'json', file], { encoding: 'utf8' }));
    const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-f', 'f32le', '-acodec', 'pcm_f32le', '-'], { maxBuffer: 1 << 28 });
    const samples = new Float32Array(raw.buffer, raw.byteOffset, raw.byteLength / 4);
    const channels = [0, 1].map((c) => samples.filter((_, i) => i % 2 === c));
    return { stream: probe.streams[0], channels };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The signal-to-noise ratio in dB after the encoder's and decoder's delay, found as the lag of
// the smallest error over a short window.
function alignedSnr(reference, output) {
  const errorAt = (lag, from, to) => {
    let noise = 0;
    for (let i = from; i < to; i++) noise += (output[i + lag] - reference[i]) ** 2;
    return noise;
  };
  let lag = 0;
  for (let candidate = 1; candidate < 3000; candidate++) if (errorAt(candidate, 4000, 6000) < errorAt(lag, 4000, 6000)) lag = candidate;
  let signal = 0;
  for (let i = 4000; i < reference.length - 4000; i++) signal += reference[i] ** 2;
  return 10 * Math.log10(signal / errorAt(lag, 4000, reference.length - 4000));
}

// The bit-rate index of every MPEG-1 layer III frame, walking the file frame by frame.
function frameBitrates(bytes) {
  const KBPS = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320];
  const RATES = [44100, 48000, 32000];
  const found = [];
  for (let at = 0; at + 4 <= bytes.length;) {
    assert.ok(bytes[at] === 0xff && (bytes[at + 1] & 0xfe) === 0xfa, `frame header at ${at}`);
    const kbps = KBPS[bytes[at + 2] >> 4];
    found.push(kbps);
    at += Math.floor((144000 * kbps) / RATES[(bytes[at + 2] >> 2) & 3]) + ((bytes[at + 2] >> 1) & 1);
  }
  return found;
}

test('stereo is encoded at a constant bit rate and decodes close to the input', async () => {
  for (const [rate, kbps] of [[44100, 320], [48000, 128]]) {
    const left = sine(2, 440, 0.5, rate);
    const right = sine(2, 660, 0.3, rate);
    const blob = encodeMp3({ left, right, sampleRate: rate, kbps });
    assert.equal(blob.type, 'audio/mpeg');
    const { stream, channels } = await decoded(blob);
    assert.equal(Number(stream.sample_rate), rate);
    assert.equal(stream.channels, 2);
    assert.equal(Number(stream.bit_rate), kbps * 1000);
    const bitrates = frameBitrates(Buffer.from(await blob.arrayBuffer()));
    assert.ok(bitrates.length > 70);
    assert.deepEqual(new Set(bitrates), new Set([kbps]), 'every frame at the chosen rate');
    assert.ok(alignedSnr(left, channels[0]) > (kbps === 320 ? 25 : 15), `left at ${kbps}`);
    assert.ok(alignedSnr(right, channels[1]) > (kbps === 320 ? 25 : 15), `right at ${kbps}`);
  }
});

test('mono is encoded as two identical channels and full scale is clipped, not wrapped', async () => {
  const loud = sine(1, 220, 1.6);
  const { channels } = await decoded(encodeMp3({ left: loud, right: loud, sampleRate: RATE, kbps: 192 }));
  assert.deepEqual(channels[0], channels[1]);
  assert.ok(Math.max(...channels[0]) < 1.2, 'no wrapped spikes');
  const out = new Int16Array(6);
  assert.deepEqual([...context.mp3Int16(Float32Array.from([1.5, 1, 0.5, -0.5, -1, -3]), out)], [32767, 32767, 16383, -16384, -32768, -32768]);
});

test('the mix cut into slices of any size encodes to the same file as in one piece', async () => {
  const left = sine(2, 440);
  const right = sine(2, 550, 0.3);
  const job = { left, right, sampleRate: RATE, kbps: 192 };
  const whole = Buffer.from(await encodeMp3(job).arrayBuffer());
  assert.ok(whole.length > 10000);
  for (const ends of [[23040, 46080, 2 * RATE], [1, 23041, 30000, 2 * RATE]]) {
    assert.deepEqual(Buffer.from(await encodeMp3(job, ends).arrayBuffer()), whole, `cut at ${ends}`);
  }
});

test('the worker answers each slice with its bytes as it comes, and the last bytes when told to finish', async () => {
  const worker = vm.createContext({ Blob, Int8Array, Int16Array, Int32Array, Float32Array, Float64Array, Math, Array, console });
  const scripts = { 'mp3.js': 'page/mp3.js', 'lame.min.js': 'node_modules/lamejs/lame.min.js' };
  worker.importScripts = (name) => vm.runInContext(readFileSync(new URL(scripts[name], root), 'utf8'), worker);
  const posted = [];
  worker.self = Object.assign(worker, { postMessage: (message) => posted.push(message) });
  vm.runInContext(readFileSync(new URL('page/encode-worker.js', root), 'utf8'), worker);
  const left = sine(1, 440);
  const right = sine(1, 550, 0.3);
  worker.onmessage({ data: { start: { sampleRate: RATE, kbps: 192, lame: 'lame.min.js' } } });
  for (const [from, to] of [[0, 23040], [23040, RATE]]) worker.onmessage({ data: { left: left.slice(from, to), right: right.slice(from, to) } });
  assert.deepEqual(posted.map((answer) => answer.encoded), [23040, RATE - 23040]);
  worker.onmessage({ data: { finish: true } });
  assert.equal(posted.at(-1).finished, true);
  const file = new Blob(posted.flatMap((answer) => answer.parts));
  const whole = encodeMp3({ left, right, sampleRate: RATE, kbps: 192 });
  assert.deepEqual(Buffer.from(await file.arrayBuffer()), Buffer.from(await whole.arrayBuffer()));
});

const { crc16, Mp3Frames, mp3InfoFrame } = await import('../../page/app/formats/mp3-info.js');

// The information frame of a stream given whole in `parts`.
function infoFrameOf(parts, settings) {
  const frames = new Mp3Frames();
  for (const part of parts) frames.add(part);
  return mp3InfoFrame(frames, settings);
}

// The script's encoder parts of a sine that starts after `onset` silent samples, as a file with
// its information frame.
function withInfoFrame({ rate, kbps, frames, onset }) {
  const left = Float32Array.from({ length: frames }, (_, i) => (i < onset ? 0 : 0.5 * Math.sin((2 * Math.PI * 440 * (i - onset)) / rate)));
  const right = left.map((x) => -0.6 * x);
  const stream = new Mp3Stream(rate, kbps);
  const parts = [...stream.add(left, right), ...stream.finish()];
  return { left, parts, info: infoFrameOf(parts, { kbps, sampleCount: frames, delay: 576 }) };
}

test('with its information frame an MP3 decodes to exactly the samples encoded, each in its place', async () => {
  const cases = [
    { rate: 44100, kbps: 128, frames: 2 * 44100 + 333, onset: 5000 },
    { rate: 48000, kbps: 320, frames: 48000 + 3 * 1152, onset: 1 },
    // shorter than a block of the encoder
    { rate: 44100, kbps: 192, frames: 100, onset: 0 },
  ];
  for (const c of cases) {
    const { left, parts, info } = withInfoFrame(c);
    const { stream, channels } = await decoded(new Blob([info, ...parts]));
    const what = `${c.frames} frames at ${c.rate} Hz, ${c.kbps} kbps`;
    assert.equal(channels[0].length, c.frames, what);
    assert.equal(Number(stream.bit_rate), c.kbps * 1000, what);
    if (c.frames < 1000) continue;
    const errorAt = (lag) => {
      let sum = 0;
      for (let i = c.onset + 2000; i < c.frames - 2000; i++) sum += (channels[0][i + lag] - left[i]) ** 2;
      return sum;
    };
    assert.ok(errorAt(0) < errorAt(1) / 2 && errorAt(0) < errorAt(-1) / 2, `${what}: on time`);
  }
});

test('the information frame holds the frame and byte counts, delay and padding, and checksums that check', () => {
  assert.equal(crc16(new TextEncoder().encode('123456789')), 0xbb3d);
  const frames = 44100 + 777;
  const { parts, info } = withInfoFrame({ rate: 44100, kbps: 192, frames, onset: 0 });
  const audio = Buffer.concat(parts.map((part) => Buffer.from(part.buffer, part.byteOffset, part.byteLength)));
  const count = frameBitrates(audio).length;
  const view = new DataView(info.buffer);
  assert.equal(info.length, Math.floor((144000 * 192) / 44100), 'one frame at the stream bit rate, unpadded');
  assert.deepEqual([...info.subarray(0, 3)], [0xff, 0xfb, (11 << 4) | 0]);
  assert.equal(Buffer.from(info.subarray(36, 40)).toString(), 'Info');
  assert.equal(view.getUint32(44), count);
  assert.equal(view.getUint32(48), info.length + audio.length);
  assert.equal(Buffer.from(info.subarray(156, 165)).toString(), 'LAME3.98r');
  const delay = (info[177] << 4) | (info[178] >> 4);
  const padding = ((info[178] & 15) << 8) | info[179];
  assert.deepEqual([delay, padding], [576, count * 1152 - 576 - frames]);
  assert.equal(view.getUint16(188), crc16(audio), 'the checksum of the audio frames');
  assert.equal(view.getUint16(190), crc16(info.subarray(0, 190)), 'the checksum of the frame up to it');
});

test('a stream that is no run of MP3 frames gets no information frame', () => {
  const { parts } = withInfoFrame({ rate: 44100, kbps: 128, frames: 5000, onset: 0 });
  const cut = parts.map((part) => part.slice());
  cut[0] = cut[0].slice(0, 100);
  for (const damagedParts of [[Uint8Array.from([1, 2, 3, 4, 5, 6])], cut, []]) {
    assert.throws(() => infoFrameOf(damagedParts, { kbps: 128, sampleCount: 5000, delay: 576 }), /The MP3 encoder made a damaged stream/);
  }
});
