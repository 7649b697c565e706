// Audio the program made, as a library song: the 24-bit WAV handed to the media endpoint, the
// names from the saved path, the tempo fields, and a failed save kept in memory with its reason.
import '../support/web-platform.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { addMediaSource } from '../../../page/app/library/media-source.js';
import { FakeAudioBuffer } from '../support/audio-fakes.js';
import { DSP } from '../../../page/dsp.js';

const posted = [];
let answer = null;
globalThis.fetch = async (url, init) => {
  posted.push({ url, bytes: new Uint8Array(await init.body.arrayBuffer()) });
  return answer;
};

function buffer(seconds, rate = 48000) {
  const b = new FakeAudioBuffer({ numberOfChannels: 2, length: seconds * rate, sampleRate: rate });
  b.duration = seconds;
  b.getChannelData(0).fill(0.5);
  return b;
}

beforeEach(() => {
  Object.assign(state, { bpm: 120, tempos: [] });
  editor.sources.clear();
  editor.libOrder.length = 0;
  posted.length = 0;
});

test('saved: named after the saved file, a 24-bit WAV at the buffer rate, the tempo at its beat', async () => {
  answer = new Response(JSON.stringify({ path: '/home/u/Music/Corvessa Stems/Bounces/Set - bounce 2 bars (1).wav' }));
  state.tempos = [{ id: 't1', beat: 8, bpm: 100, ramp: false }];
  const src = await addMediaSource(buffer(1), 'Bounces', 'Set - bounce 2 bars', 10);
  assert.equal(posted[0].url, 'api/media?kind=Bounces&name=Set+-+bounce+2+bars');
  const header = new DataView(posted[0].bytes.buffer);
  assert.deepEqual([header.getUint16(22, true), header.getUint32(24, true), header.getUint16(34, true)], [2, 48000, 24]);
  assert.equal(src.file.name, 'Set - bounce 2 bars (1).wav');
  assert.equal(src.path, 'Bounces/Set - bounce 2 bars (1).wav');
  assert.equal(src.serverPath, '/home/u/Music/Corvessa Stems/Bounces/Set - bounce 2 bars (1).wav');
  assert.deepEqual([src.bpm, src.detectedBpm, src.firstBeat, src.beatmatch, src.beatMap, src.analyzed, src.duration],
    [100, 100, 0, true, null, true, 1]);
  assert.ok(src.peaks);
  assert.deepEqual(editor.libOrder, [src.id]);
});

test('not saved: "{name}.wav" in memory with the reason, and no tempo without a beat', async () => {
  answer = new Response('no', { status: 500 });
  const src = await addMediaSource(buffer(1), 'Recordings', 'Take 1');
  assert.equal(src.file.name, 'Take 1.wav');
  assert.equal(src.path, 'Recordings/Take 1.wav');
  assert.deepEqual([src.serverPath, src.unsavedReason], [null, 'could not save']);
  assert.deepEqual([src.bpm, src.detectedBpm, src.beatmatch], [null, 0, false]);
  assert.equal(editor.sources.get(src.id), src);
});

test('two bounces of one name that could not be saved are two sources, each with its own audio', async () => {
  answer = new Response('no', { status: 500 });
  const first = await addMediaSource(buffer(1), 'Bounces', 'Set - bounce 2 bars');
  const second = await addMediaSource(buffer(2), 'Bounces', 'Set - bounce 2 bars');
  assert.deepEqual([first.path, second.path], ['Bounces/Set - bounce 2 bars.wav', 'Bounces 2/Set - bounce 2 bars.wav']);
  assert.notEqual(first.id, second.id);
  assert.deepEqual([editor.sources.get(first.id).duration, editor.sources.get(second.id).duration], [1, 2]);
  assert.deepEqual(editor.libOrder, [first.id, second.id]);
});

test('a recording or bounce has its key looked for at once, so that nothing waits for an analysis', async () => {
  answer = new Response('no', { status: 500 });
  const tone = buffer(2);
  tone.getChannelData(0).forEach((_, i, d) => { d[i] = 0.5 * Math.sin((2 * Math.PI * 440 * i) / 48000); });
  const src = await addMediaSource(tone, 'Recordings', 'Take 2');
  assert.ok('key' in src, 'the key is known or known to be none');
  assert.deepEqual(src.key, DSP.detectKey([tone.getChannelData(0), tone.getChannelData(1)], 48000) ?? null);
});
