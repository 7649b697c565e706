// Placing a take: parts of clips, cleared ranges, and the arithmetic of skip, start and passes.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../page/app/arrange/model.js';
import { clipEnd } from '../../page/app/arrange/source-timing.js';
import { clearRegion, clipPart } from '../../page/app/arrange/take-regions.js';
import { completePasses, takeStart } from '../../page/app/arrange/take-timing.js';
import { clip, freshArrangement } from './arrangement-fixture.js';

// An unmatched second lasts two beats at 120 BPM.
beforeEach(() => freshArrangement());

const spans = (trackId) => state.clips.filter((c) => c.trackId === trackId)
  .map((c) => [c.startBeat, +clipEnd(c).toFixed(6), +c.offset.toFixed(6)]).sort((x, y) => x[0] - y[0]);

test('a part of a clip: inside both, with short fades and no point lines', () => {
  const whole = clip('c1', 't1', 4, 4, { offset: 1, gainPts: [{ t: 0, v: 1 }], panPts: [{ t: 0, v: 0 }], fadeIn: 1 });
  const part = clipPart(whole, 6, 10, { trackId: 't2' });
  assert.notEqual(part.id, 'c1');
  assert.deepEqual([part.trackId, part.startBeat, part.offset, part.length, part.fadeIn, part.fadeOut], ['t2', 6, 2, 2, 0.03, 0.03]);
  assert.equal('gainPts' in part || 'panPts' in part, false);
  assert.deepEqual([clipPart(whole, 0, 6).startBeat, clipPart(whole, 0, 6).length], [4, 1], 'cut to the clip');
  assert.equal(clipPart(whole, 12, 20), null, 'outside');
  assert.equal(clipPart(whole, 11.99, 20), null, 'shorter than 1/64 beat');
});

test('clearing a range splits the clips across its edges and removes what lies within', () => {
  state.clips = [clip('a', 't1', 2, 2), clip('b', 't1', 7, 0.5), clip('c', 't1', 9, 2), clip('d', 't2', 2, 6), clip('e', 't1', 4, 3)];
  clearRegion('t1', 4, 10);
  assert.deepEqual(spans('t1'), [[2, 4, 0], [10, 13, 0.5]]);
  assert.deepEqual(spans('t2'), [[2, 14, 0]], 'other tracks untouched');
});

test('skip and start: count-in cut off, latency moved earlier, a late capture placed later', () => {
  const rate = 48000;
  const cases = [
    // 2 bars of count-in at 120 BPM: playback begins 4 s after the capture
    [{ startAt: 10, latency: 0, t0: 14, b0: 8 }, { recStart: 10, skip: 192000, startBeat: 8 }],
    // 20 ms of latency: 20 ms more is cut, the take still starts at the playhead
    [{ startAt: 10, latency: 0.02, t0: 10.5, b0: 0 }, { recStart: 9.98, skip: 24960, startBeat: 0 }],
    // the capture began 0.25 s after playback: nothing cut, half a beat later
    [{ startAt: 10.25, latency: 0, t0: 10, b0: 4 }, { recStart: 10.25, skip: 0, startBeat: 4.5 }],
  ];
  for (const [take, expected] of cases) {
    const got = takeStart(take, rate);
    assert.deepEqual({ ...got, recStart: +got.recStart.toFixed(9), startBeat: +got.startBeat.toFixed(9) }, expected);
  }
});

test('loop passes: stopped in the third pass gives two, in the second one', () => {
  const passes = [100.25, 102.25, 104.25];
  assert.deepEqual(completePasses(passes, 100, 2, 5), [0.25, 2.25]);
  assert.deepEqual(completePasses(passes.slice(0, 2), 100, 2, 3.5), [0.25]);
  assert.deepEqual(completePasses([99.96875, 101.96875], 100, 2, 4), [0, 1.96875], 'a pass just before the buffer counts');
  assert.deepEqual(completePasses([99.9375], 100, 2, 4), [], 'but not one begun well before it');
});
