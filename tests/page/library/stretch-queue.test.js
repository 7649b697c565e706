// The stretch queue on the main thread (no worker): what is stored, dropped and restarted.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installPageFakes, toneBuffer } from '../support/audio-fakes.js';
import { DSP } from '../../../page/dsp.js';
import { editor, state } from '../../../page/app/arrange/model.js';
import { ui } from '../../../page/app/ui/ui.js';
import { hooks } from '../../../page/app/hooks.js';
import { requestAllStretches, requestStretch, stretchQueue, stretchWork } from '../../../page/app/library/stretch-queue.js';

const shown = installPageFakes();
let restarts = 0;
hooks.restartPlayback = () => restarts++;

async function idle() {
  while (stretchWork.stretching || stretchQueue.length) await new Promise((resolve) => setTimeout(resolve, 5));
}

function addSource(seconds = 4, fields = {}) {
  const buffer = toneBuffer(seconds);
  const src = { id: `s${editor.sources.size + 1}`, name: 'Song.mp3', bpm: 120, beatmatch: true, firstBeat: 0,
    duration: seconds, buffer, stretches: new Map(), stretchPending: new Set(), ...fields };
  editor.sources.set(src.id, src);
  return src;
}

const addClip = (src, fields = {}) => state.clips.push({ id: `c${state.clips.length + 1}`, trackId: 't', sourceId: src.id,
  startBeat: 0, offset: 0, length: src.duration, gain: 1, pitch: 0, reverse: false, ...fields });

beforeEach(async () => {
  await idle();
  state.bpm = 120;
  state.tempos.length = 0;
  state.clips.length = 0;
  editor.sources.clear();
  editor.stretchMode = 'pitch';
  editor.playing = false;
  restarts = 0;
  shown.length = 0;
});

test('a whole-file copy is made once, stored under its rate key and shared', async () => {
  state.bpm = 126;
  const src = addSource();
  addClip(src);
  addClip(src, { startBeat: 16 });
  requestStretch(src);
  requestStretch(src); // already pending: not queued twice
  assert.equal(stretchQueue.length + (stretchWork.stretching ? 1 : 0), 1);
  await idle();
  assert.deepEqual([...src.stretches.keys()], ['1.0500']);
  const copy = src.stretches.get('1.0500');
  assert.equal(copy.start, 0);
  assert.equal(copy.buffer.length, Math.floor(src.buffer.length / 1.05));
  assert.equal(copy.buffer.sampleRate, 44100);
  assert.equal(src.stretchPending.size, 0);
  assert.ok(shown.includes('Beat-matching "Song"…'));
  assert.ok(!ui.statusParts.has('stretch'));
});

test('a tempo change while a job runs drops the old copy and discards the running result', async () => {
  state.bpm = 126;
  const src = addSource();
  addClip(src);
  requestStretch(src);
  await idle();
  state.bpm = 132;
  requestStretch(src);
  assert.deepEqual([...src.stretches.keys()], [], 'the old rate goes at once');
  state.bpm = 138; // while 1.1000 is in work
  requestStretch(src);
  await idle();
  assert.deepEqual([...src.stretches.keys()], ['1.1500']);
  assert.equal(src.stretchPending.size, 0);
});

test('while playing, a whole-file copy restarts playback at once; pieces restart once at the end', async () => {
  editor.playing = true;
  state.bpm = 126;
  const whole = addSource();
  addClip(whole);
  requestStretch(whole);
  await idle();
  assert.equal(restarts, 1);

  restarts = 0;
  state.bpm = 120;
  state.tempos.push({ id: 't1', beat: 2, bpm: 120 }, { id: 't2', beat: 6, bpm: 132, ramp: true });
  const ramped = addSource(8, { bpm: 120 });
  addClip(ramped, { trackId: 'u' });
  state.clips.splice(0, 1); // only the ramped file plays
  requestAllStretches();
  await idle();
  const pieces = [...ramped.stretches.keys()].filter((key) => key.includes('@'));
  assert.equal(pieces.length, 5);
  assert.ok(shown.some((text) => / \(\d+ pieces left\)$/.test(text)), 'long queues show how many are left');
  // One restart for the whole-file copy after the ramp, one for all the pieces together.
  assert.equal(restarts, 2);
});

test('reversed clips and unused files queue nothing; an unused file\'s queued job is dropped', async () => {
  state.bpm = 126;
  const src = addSource();
  addClip(src, { reverse: true });
  requestStretch(src);
  assert.equal(stretchQueue.length, 0);
  assert.equal(stretchWork.stretching, false);

  state.clips[0].reverse = false;
  const other = addSource();
  addClip(other);
  requestStretch(other);
  requestStretch(src); // queued behind the running job
  state.clips.splice(0, 1); // src is no longer used
  await idle();
  assert.equal(src.stretches.size, 0);
  assert.equal(src.stretchPending.size, 0);
  assert.equal(other.stretches.size, 1);
});

test('an empty result is not stored and leaves nothing pending', async () => {
  // The file claims no duration and its buffer ends after 1 s, but the clip runs for 4.5 s of a
  // drifting beat map: the pieces after the buffer's end stretch empty slices.
  const src = addSource(1, { duration: null, bpm: 100,
    beatMap: [{ t: 0, beat: 0 }, { t: 0.6, beat: 1 }, { t: 3, beat: 5 }, { t: 4.5, beat: 7 }] });
  addClip(src, { length: 4.5 });
  requestStretch(src);
  assert.equal(stretchQueue.length + 1, 3, 'three pieces queued');
  await idle();
  assert.deepEqual([...src.stretches.keys()], ['1.2000@0.000', '1.2000@0.450']);
  assert.equal(src.stretchPending.size, 0);
});

test('a stretch that fails leaves its clip resampled with a message, and the queue goes on', async () => {
  state.bpm = 126;
  const broken = addSource(4, { name: 'Broken.wav' });
  addClip(broken);
  const fine = addSource();
  addClip(fine, { trackId: 'u' });
  // The first job, the broken file's, fails.
  const stretch = DSP.wsolaStretch;
  let failures = 1;
  DSP.wsolaStretch = (...args) => {
    if (failures-- > 0) throw new Error('out of memory');
    return stretch(...args);
  };
  try {
    requestStretch(broken);
    requestStretch(fine);
    await idle();
  } finally {
    DSP.wsolaStretch = stretch;
  }
  assert.deepEqual([broken.stretches.size, broken.stretchPending.size], [0, 0]);
  assert.deepEqual([...fine.stretches.keys()], ['1.0500']);
  assert.equal(document.querySelector('#toast').textContent, 'Could not beat-match "Broken": it plays with its pitch following the tempo');
  assert.equal(stretchWork.stretching, false);
});
