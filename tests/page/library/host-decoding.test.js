// Decoding in the desktop program, with the page API faked: the host decodes a file on disk by
// its path, or a dropped file's bytes, and the page copies the pieces into its buffer; failures
// end one file alone, and a file too long for the machine says so to the user.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
// Node 18 has File only in node:buffer.
import { File } from 'node:buffer';
import { installDomFakes } from '../support/dom-fakes.js';
import { fakeHostDecoding } from '../support/host-decoding-fake.js';
import { chunk, container, createBuffer } from '../support/audio-files.js';
import { fakeReadFile } from '../support/read-file-fake.js';

const RATE = 1000;
// Each file's audio by name: two channels, long enough for three pieces of the page's copy.
const FRAMES = 2 * 2 ** 20 + 12345;
const audioOf = (name) => [0, 1].map((c) => Float32Array.from({ length: FRAMES }, (_, i) => Math.sin(i * 0.01 + c + name.length) * 0.5));
const failures = new Map();
// The lengths files state when the host answers them before decoding, by name.
const stated = new Map();
const invoked = [];
// Files on disk by path, for their loop chunks.
const files = new Map();
const readFile = fakeReadFile((path) => files.get(path));
const decoding = fakeHostDecoding((command, payload) => {
  const name = command === 'decode_audio' ? payload.path.split('/').pop() : null;
  if (failures.has(name)) throw failures.get(name);
  return { channels: audioOf(name ?? 'dropped'), sampleRate: RATE, stated: stated.get(name) };
});
globalThis.__SHELL__ = {
  core: {
    invoke: async (command, payload, options) => {
      invoked.push({ command, payload, options });
      const decoded = decoding.answer(command, payload, options);
      if (decoded !== undefined) return decoded;
      if (command === 'read_file') return readFile.answer(payload);
      throw `Command ${command} not found`;
    },
  },
};
const { shown } = installDomFakes();
const { DesktopFile } = await import('../../../page/desktop.js');
const { fillHooks } = await import('../../../page/app/hooks.js');
const { makeSource } = await import('../../../page/app/library/sources.js');
const { ensureDecoded } = await import('../../../page/app/library/decoding.js');
const { computePeaks } = await import('../../../page/app/library/peaks.js');

fillHooks({ audio: () => ({ createBuffer, sampleRate: RATE }) });

const onDisk = (name) => makeSource(new DesktopFile(`/music/${name}`, name, 100, 1), name, 'Music');
const commands = () => invoked.map((call) => call.command);

beforeEach(() => {
  invoked.length = 0;
  failures.clear();
  stated.clear();
});

test('a file on disk is decoded by the host from its path and taken in pieces, its bytes never read', async () => {
  const src = onDisk('set.mp3');
  const buffer = await ensureDecoded(src);
  assert.deepEqual(invoked[0].payload, { path: '/music/set.mp3', rate: RATE, whole: false });
  assert.equal(commands().includes('read_file'), false);
  assert.deepEqual(commands().filter((c) => c === 'decoded_audio_piece').length, 3);
  assert.equal(decoding.held.size, 0, 'the host lets it go after the last piece');
  assert.deepEqual([buffer.numberOfChannels, buffer.length, buffer.sampleRate], [2, FRAMES, RATE]);
  const expected = audioOf('set.mp3');
  for (const c of [0, 1]) assert.deepEqual(buffer.getChannelData(c), expected[c]);
  assert.deepEqual(src.peaks, computePeaks(buffer));
  assert.equal(src.analyzed, true);
});

test('a WAV or an AIFF is read by small parts for its loop chunks, then decoded by the host from its path', async () => {
  const beats = new DataView(new ArrayBuffer(84));
  beats.setUint32(4, 4096, false);
  const aiff = container('FORM', 'AIFF', [chunk('SSND', new Uint8Array(4 << 20), false), chunk('basc', new Uint8Array(beats.buffer), false)], false);
  const wav = container('RIFF', 'WAVE', [chunk('data', new Uint8Array(4 << 20), true)], true);
  for (const [name, bytes, loopKind] of [['loop.aiff', aiff, 'Apple Loop'], ['Loop 90 BPM.wav', wav, null]]) {
    invoked.length = 0;
    const src = onDisk(name);
    files.set(src.file.path, bytes);
    const buffer = await ensureDecoded(src);
    assert.equal(buffer.length, FRAMES, name);
    assert.equal(src.loopKind, loopKind, name);
    const reads = invoked.filter((call) => call.command === 'read_file').map((call) => call.payload);
    assert.ok(reads.length > 0 && reads.every((read) => read.length <= 4096), `${name}: ${JSON.stringify(reads)}`);
    assert.equal(commands().at(reads.length), 'decode_audio', name);
  }
});

test('a dropped file goes to the host as bytes; an empty one fails alone without asking it', async () => {
  const file = (name, bytes) => new File([bytes], name, { lastModified: 5 });
  const empty = makeSource(file('empty.ogg', new Uint8Array(0)), 'empty.ogg');
  await assert.rejects(ensureDecoded(empty), { message: 'Could not decode empty.ogg: the file is empty' });
  assert.equal(empty.error, true);
  assert.deepEqual(commands(), []);

  const dropped = makeSource(file('take 1.ogg', new Uint8Array([1, 2, 3])), 'take 1.ogg');
  await ensureDecoded(dropped);
  const [call] = invoked;
  assert.equal(call.command, 'decode_audio_bytes');
  assert.deepEqual(Array.from(call.payload), [1, 2, 3]);
  assert.deepEqual(call.options.headers, { name: 'take%201.ogg', rate: String(RATE) });
});

test('a file the host cannot decode fails alone; the next one decodes', async () => {
  failures.set('broken.mp3', 'Could not decode broken.mp3: Could not determine type of stream.');
  const broken = onDisk('broken.mp3');
  await assert.rejects(ensureDecoded(broken), (e) => e === 'Could not decode broken.mp3: Could not determine type of stream.');
  assert.equal(broken.error, true);
  assert.ok(await ensureDecoded(onDisk('next.mp3')));
});

test('a file too long for this machine tells the user, and its callers know it was shown', async () => {
  const message = 'set.ogg is too long to open here: 181 min of audio need about 3.8 GB';
  failures.set('set.ogg', message);
  const src = onDisk('set.ogg');
  await assert.rejects(ensureDecoded(src), (e) => e.message === message && e.shown === true);
  assert.equal(shown.toast.at(-1), message);
  assert.equal(src.error, true);
});

test('a file longer or shorter than it states is asked for again whole and decodes to its real length', async () => {
  for (const [name, length] of [['chained.ogg', FRAMES / 3], ['cut.flac', FRAMES * 2]]) {
    invoked.length = 0;
    stated.set(name, Math.round(length));
    const src = onDisk(name);
    const buffer = await ensureDecoded(src);
    assert.equal(buffer.length, FRAMES, name);
    assert.deepEqual(buffer.getChannelData(1), audioOf(name)[1], name);
    const asked = invoked.filter((call) => call.command === 'decode_audio').map((call) => call.payload.whole);
    assert.deepEqual(asked, [false, true], name);
    assert.equal(decoding.held.size, 0, `${name}: both decodings let go`);
    assert.equal(src.error, false);
  }
});
