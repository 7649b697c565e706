// Splitting an offline render's tracks into groups: how many contexts a render may use, what a
// track costs in a range, and how the tracks are balanced over the groups.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { defaultFx } from '../../../page/app/arrange/fx-record.js';
import { balanceGroups, contextLimit, trackCosts } from '../../../page/app/export/track-groups.js';

const track = (id, fields = {}) => ({ id, name: id, volume: 1, pan: 0, mute: false, solo: false, fx: defaultFx(), ...fields });
// 120 BPM, unmatched source: a second is two beats
const clip = (trackId, startBeat, length) => ({ id: `${trackId}@${startBeat}`, trackId, sourceId: 'a.wav', startBeat, offset: 0, length, gain: 1 });

beforeEach(() => {
  Object.assign(state, { bpm: 120, tempos: [], tracks: [], clips: [] });
  editor.sources.clear();
  editor.sources.set('a.wav', { id: 'a.wav', bpm: null, beatmatch: false, firstBeat: 0, duration: 600 });
});

describe('contexts for a render', () => {
  const rate = 44100;
  for (const [what, seconds, cores, expected] of [
    ['a minute: one per core', 60, 15, 15],
    ['five minutes', 300, 15, 5],
    ['ten minutes: as many as 512 MiB of extra float stereo holds', 600, 15, 2],
    ['an hour: the one context only', 3600, 15, 1],
    ['no core count known', 60, undefined, 1],
    ['an empty range', 0, 8, 8],
  ]) {
    test(what, () => assert.equal(contextLimit(Math.round(seconds * rate), cores), expected));
  }
});

describe('track costs', () => {
  test('only tracks heard in the range count, by their seconds in it', () => {
    state.tracks = [track('plain'), track('muted', { mute: true }), track('silent', { volume: 0 }), track('early'), track('late'), track('edge')];
    state.clips = [clip('plain', 4, 3), clip('plain', 20, 10), clip('muted', 4, 3), clip('silent', 4, 3),
      clip('early', 0, 2), clip('late', 16, 1), clip('edge', 2, 2)];
    // beats 4 to 16: plain has 3 s and none of the later clip; edge ends 2 s after beat 2 = beat 6
    const costs = trackCosts(4, 16);
    assert.deepEqual(costs.map((c) => [c.track.id, c.cost]), [['plain', 3], ['edge', 1]]);
  });

  test('with a solo only the soloed tracks count', () => {
    state.tracks = [track('a'), track('b', { solo: true }), track('c', { solo: true, mute: true })];
    state.clips = [clip('a', 0, 1), clip('b', 0, 1), clip('c', 0, 1)];
    assert.deepEqual(trackCosts(0, 8).map((c) => c.track.id), ['b']);
  });

  test('effects make a second dearer, the reverb most', () => {
    const fx = (fields) => ({ ...defaultFx(), ...fields });
    state.tracks = [track('bare'), track('tone', { fx: fx({ eq: { bass: 3, treble: 0 } }) }),
      track('echo', { fx: fx({ echo: { on: true, time: 0.5, feedback: 0.3, mix: 0.3 } }) }),
      track('vocal', { fx: fx({ vocal: { preset: 'pop', amount: 1 } }) }),
      track('reverb', { fx: fx({ reverb: { on: true, size: 2, mix: 0.3 } }) })];
    state.clips = state.tracks.map((t) => clip(t.id, 0, 1));
    const costs = trackCosts(0, 8).map((c) => c.cost);
    assert.deepEqual([...costs].sort((x, y) => x - y), costs);
    assert.equal(costs[0], 1);
  });
});

describe('balancing', () => {
  const entries = (costs) => costs.map((cost, i) => ({ track: { id: `t${i}` }, cost }));
  const ids = (groups) => groups.map((g) => g.map((t) => t.id));

  test('the dearest track gets a group of its own and the rest share fairly, in arrangement order', () => {
    assert.deepEqual(ids(balanceGroups(entries([1, 100, 2, 3, 2, 1]), 3)), [['t1'], ['t0', 't3', 't5'], ['t2', 't4']]);
  });

  test('no more groups than tracks, and none for no tracks', () => {
    assert.deepEqual(ids(balanceGroups(entries([5, 5]), 8)), [['t0'], ['t1']]);
    assert.deepEqual(balanceGroups([], 8), []);
  });

  test('one group holds every track', () => {
    assert.deepEqual(ids(balanceGroups(entries([3, 1, 2]), 1)), [['t0', 't1', 't2']]);
  });
});
