import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import {
  clipCuts, clipPieceAt, neededJobs, pieceJob, rampPieces, rateKey, stretchPendingFor,
} from '../../../page/app/library/stretch-plan.js';

const fakeBuffer = (seconds, channels = 2, sampleRate = 44100) =>
  ({ length: Math.round(seconds * sampleRate), sampleRate, numberOfChannels: channels });

function addSource(fields = {}) {
  const src = {
    id: `s${editor.sources.size + 1}`, name: 'Song.wav', bpm: 120, beatmatch: true, firstBeat: 0,
    duration: 240, buffer: fakeBuffer(240), stretches: new Map(), stretchPending: new Set(), ...fields,
  };
  editor.sources.set(src.id, src);
  return src;
}

function addClip(src, fields = {}) {
  const clip = { id: `c${state.clips.length + 1}`, trackId: 't1', sourceId: src.id, startBeat: 0, offset: 0,
    length: 60, gain: 1, pitch: 0, reverse: false, ...fields };
  state.clips.push(clip);
  return clip;
}

const summary = (jobs) => jobs.map(({ key, start, end }) => [key, +start.toFixed(3), end]);

beforeEach(() => {
  state.bpm = 120;
  state.tempos.length = 0;
  state.clips.length = 0;
  editor.sources.clear();
  editor.stretchMode = 'pitch';
});

test('a file at the arrangement tempo needs no copy; at another tempo one shared whole-file copy', () => {
  const src = addSource();
  addClip(src);
  assert.deepEqual(neededJobs(src), []);
  state.bpm = 126;
  addClip(src, { startBeat: 200, offset: 30, length: 10 });
  assert.deepEqual(summary(neededJobs(src)), [['1.0500', 0, Infinity]]);
  assert.equal(rateKey(1.05), '1.0500');
});

test('pitch shifts stretch by the pitch factor; resample mode stretches only pitched clips', () => {
  const src = addSource();
  addClip(src, { pitch: 12 });
  assert.deepEqual(neededJobs(src).map((job) => [job.key, job.rate]), [['0.5000', 0.5]]);
  editor.stretchMode = 'resample';
  state.bpm = 126;
  assert.deepEqual(neededJobs(src).map((job) => job.key), [rateKey(1.05 / 2)]);
  state.clips[0].pitch = 0;
  assert.deepEqual(neededJobs(src), []);
});

test('a ramp is cut half a beat in, then beat by beat, each piece with its own copy', () => {
  state.tempos.push({ id: 'a', beat: 16, bpm: 120 }, { id: 'b', beat: 20, bpm: 130, ramp: true });
  assert.deepEqual(rampPieces(0, 32).map(({ gs, ge }) => [gs, ge]),
    [[16, 16.5], [16.5, 17.5], [17.5, 18.5], [18.5, 19.5], [19.5, 20]]);
  assert.deepEqual(rampPieces(17, 18).map(({ gs, ge }) => [gs, ge]), [[16.5, 17.5], [17.5, 18.5]]);

  const src = addSource({ bpm: 100 });
  addClip(src, { length: 19.2 }); // 32 of its beats
  const jobs = neededJobs(src);
  assert.deepEqual(clipCuts(state.clips[0]), [0, 16, 16.5, 17.5, 18.5, 19.5, 20, 32]);
  // Steady parts share whole-file copies (first), the ramp's pieces follow with their own.
  assert.deepEqual(jobs.filter((job) => job.end === Infinity).map((job) => job.key), ['1.2000', '1.3000']);
  const pieces = jobs.filter((job) => job.end !== Infinity);
  assert.equal(pieces.length, 5);
  for (const job of pieces) {
    assert.match(job.key, /^1\.\d{4}@\d+\.\d{3}$/);
    assert.ok(job.rate > 1.2 && job.rate < 1.3, job.key);
    assert.equal(job.key, `${rateKey(job.rate)}@${job.start.toFixed(3)}`);
  }
  // Piece 16.5–17.5 covers its own file seconds plus the pad on each side.
  const second = pieces[1];
  assert.ok(Math.abs(second.start - (16.5 * 0.6 - 0.15)) < 1e-9);
  assert.ok(Math.abs(second.end - (17.5 * 0.6 + 0.15)) < 1e-9);
});

test('a beat map of 2 anchors plays from whole-file copies; 3 or more drift, piece by piece', () => {
  const steady = addSource({ bpm: 100, beatMap: [{ t: 0, beat: 0 }, { t: 60, beat: 100 }] });
  addClip(steady);
  assert.deepEqual(summary(neededJobs(steady)), [['1.2000', 0, Infinity]]);

  const drifting = addSource({ bpm: 100, duration: 12, beatMap: [{ t: 0, beat: 0 }, { t: 6, beat: 10 }, { t: 12.5, beat: 20 }] });
  const clip = addClip(drifting, { length: 12 });
  // The clip ends 12 s in, on beat 10 + 6 / 6.5 × 10, before the last anchor.
  assert.deepEqual(clipCuts(clip).map((b) => +b.toFixed(6)), [0, 10, 19.230769]);
  const jobs = neededJobs(drifting);
  assert.deepEqual(jobs.map((job) => job.key), ['1.2000@0.000', '1.3000@5.850']);
  assert.equal(jobs[1].end, 12); // cut at the file's end
});

test('a 30-minute stereo song gets its whole-file copy: the budget counts the copy alone', () => {
  state.bpm = 126;
  const set = addSource({ buffer: fakeBuffer(30 * 60), duration: 30 * 60 });
  addClip(set);
  assert.deepEqual(summary(neededJobs(set)), [['1.0500', 0, Infinity]]);
});

test('reversed clips, unusable rates and copies over the memory budget get no job', () => {
  state.bpm = 126;
  const src = addSource();
  addClip(src, { reverse: true });
  assert.deepEqual(neededJobs(src), []);
  const clip = addClip(src);
  assert.equal(pieceJob(src, clip, { gs: 4, ge: 4 }), null); // no time: the rate is not finite
  const huge = addSource({ buffer: fakeBuffer(3 * 3600, 8), duration: 3 * 3600 });
  addClip(huge);
  assert.deepEqual(neededJobs(huge), []);
  assert.deepEqual(neededJobs(addSource({ buffer: null })), []);
});

test('the piece around a beat is the same whatever beat it is asked from', () => {
  state.tempos.push({ id: 'a', beat: 8, bpm: 140 });
  const clip = addClip(addSource(), { startBeat: 2, length: 10 });
  const cuts = clipCuts(clip);
  assert.deepEqual(cuts.map((b) => +b.toFixed(9)), [2, 8, 22]);
  for (const beat of [2, 5, 7.999]) assert.deepEqual(clipPieceAt(clip, beat, cuts), { gs: 2, ge: 8 });
  for (const beat of [8, 15, 22, 30]) assert.deepEqual(clipPieceAt(clip, beat), { gs: 8, ge: cuts[2] });
});

test('a copy stays pending until it is stored', () => {
  state.bpm = 126;
  const src = addSource();
  addClip(src);
  assert.equal(stretchPendingFor(src), true);
  src.stretches.set('1.0500', { buffer: null, start: 0 });
  assert.equal(stretchPendingFor(src), false);
});
