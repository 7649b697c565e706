// The beat map of audio made on the timeline: none over a steady tempo, an anchor on every beat
// across a change or a ramp, and the audio's beats landing on the timeline's.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../../page/app/arrange/model.js';
import { beatToSec } from '../../../page/app/arrange/tempo-map.js';
import { srcTimeAtBeat } from '../../../page/app/arrange/source-timing.js';
import { mediaTiming } from '../../../page/app/arrange/media-timing.js';

beforeEach(() => {
  state.bpm = 120;
  state.tempos = [];
});

test('a steady tempo needs no beat map, even with a change long after the audio', () => {
  state.tempos = [{ id: 't1', beat: 40, bpm: 90, ramp: false }];
  assert.deepEqual(mediaTiming(4, 6), { bpm: 120, beatMap: null });
});

test('a change right after the end still gets a map (one beat of margin)', () => {
  state.tempos = [{ id: 't1', beat: 16.5, bpm: 90, ramp: false }];
  const { beatMap } = mediaTiming(4, 6); // 4 .. 16
  assert.equal(beatMap.length, 14);
});

test('across a ramp: an anchor per beat from the start to one past the end, on the timeline', () => {
  state.tempos = [{ id: 't1', beat: 8, bpm: 120, ramp: false }, { id: 't2', beat: 16, bpm: 60, ramp: true }];
  const b0 = 6.5;
  const duration = beatToSec(14.25) - beatToSec(b0);
  const { bpm, beatMap } = mediaTiming(b0, duration);
  assert.equal(bpm, 120);
  assert.deepEqual(beatMap.map((a) => a.beat), [0, 1, 2, 3, 4, 5, 6, 7, 8]);
  const t0 = beatToSec(b0);
  for (const anchor of beatMap) assert.ok(Math.abs(anchor.t - (beatToSec(b0 + anchor.beat) - t0)) < 1e-9);
  const src = { beatMap, bpm, firstBeat: 0 };
  assert.ok(Math.abs(srcTimeAtBeat(src, 5.5) - (beatToSec(b0 + 5.5) - t0)) < 0.01);
});

test('a change exactly at the start counts, one before it does not', () => {
  state.tempos = [{ id: 't1', beat: 4, bpm: 100, ramp: false }];
  assert.equal(mediaTiming(4, 0).beatMap.length, 2);
  state.tempos = [{ id: 't1', beat: 3.5, bpm: 100, ramp: false }];
  assert.deepEqual(mediaTiming(4.2, 3), { bpm: 100, beatMap: null });
});
