// Tracks sharing reverbs in a split offline render: which tracks may, the channels their sends
// take, the panner's paths, the contexts such a render may use and what a sharing track costs.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { defaultFx } from '../../../page/app/arrange/fx-record.js';
import { panPaths } from '../../../page/app/audio/reverb-feed.js';
import { sendLayout } from '../../../page/app/export/reverb-sends.js';
import { contextLimit, sendingContextLimit, trackCosts } from '../../../page/app/export/track-groups.js';

const reverb = (size, fields = {}) => ({ fx: { ...defaultFx(), reverb: { on: true, size, mix: 0.3 } }, ...fields });
const track = (id, fields = {}) => ({ id, name: id, volume: 1, pan: 0, mute: false, solo: false, fx: defaultFx(), ...fields });
const line = [{ beat: 0, v: 0.5 }, { beat: 4, v: 1 }];

describe('send layout', () => {
  test('tracks without lines for reverb amount, volume or pan share, per impulse size', () => {
    const tracks = [track('a', reverb(2)), track('b', reverb(2.001, { pan: -0.3 })), track('c', reverb(1)), track('dry'),
      ...['reverb', 'volume', 'pan'].map((param) => track(param, reverb(2, { env: { [param]: line } }))),
      track('filterLine', reverb(1, { env: { filter: line } }))];
    const layout = sendLayout(tracks);
    // 2 s: a and b (panned, so with a crossed pair) first; 1 s: c and the filter line, centred
    assert.deepEqual(layout.sends, [{ size: 2, straight: 2, crossed: 4 }, { size: 1, straight: 6, crossed: null }]);
    assert.deepEqual([...layout.byTrack.keys()], ['a', 'b', 'c', 'filterLine']);
    assert.equal(layout.channels, 8);
    assert.equal(layout.pairs, 3);
  });

  test('sizes past the channels a context holds keep their own reverbs, the most shared sizes go first', () => {
    const tracks = [];
    for (let i = 0; i < 20; i++) tracks.push(track(`t${i}`, reverb(1 + i / 10, { pan: 0.5 })));
    tracks.push(track('again', reverb(2.9, { pan: 0.5 })));
    const layout = sendLayout(tracks);
    assert.equal(layout.channels, 30);
    assert.equal(layout.sends[0].size, 2.9);
    assert.ok(layout.byTrack.has('again') && !layout.byTrack.has('t18'));
  });

  test('no reverb, no sends', () => {
    assert.deepEqual(sendLayout([track('a'), track('b', { pan: 1 })]), { channels: 2, pairs: 0, sends: [], byTrack: new Map() });
  });
});

describe('the panner on a stereo input', () => {
  const s = Math.SQRT1_2;
  for (const [pan, paths] of [
    [-1, { ll: 1, rr: 0, rl: 1, lr: 0 }],
    [-0.5, { ll: 1, rr: s, rl: s, lr: 0 }],
    [0, { ll: 1, rr: 1, rl: 0, lr: 0 }],
    [0.5, { ll: s, rr: 1, rl: 0, lr: s }],
    [1, { ll: 0, rr: 1, rl: 0, lr: 1 }],
  ]) {
    test(`pan ${pan}`, () => {
      const got = panPaths(pan);
      for (const key of Object.keys(paths)) assert.ok(Math.abs(got[key] - paths[key]) < 1e-12, `${key}: ${got[key]}`);
    });
  }
});

describe('contexts for a render with sends', () => {
  const rate = 44100;
  for (const [what, seconds, cores, pairs, expected] of [
    ['a minute, one pair: two stereo buffers a context', 60, 15, 1, 12],
    ['a minute, two pairs', 60, 15, 2, 8],
    ['a minute, few cores', 60, 4, 2, 4],
    ['five minutes, one pair', 300, 15, 1, 2],
    ['five minutes, two pairs: the sends alone do not fit', 300, 15, 2, 0],
    ['ten minutes', 600, 15, 1, 0],
  ]) {
    test(what, () => assert.equal(sendingContextLimit(Math.round(seconds * rate), cores, pairs), expected));
  }

  test('never more than a render without sends', () => {
    for (const seconds of [1, 60, 300]) {
      const frames = seconds * rate;
      assert.ok(sendingContextLimit(frames, 15, 1) <= contextLimit(frames, 15));
    }
  });
});

describe('cost of a track', () => {
  beforeEach(() => {
    Object.assign(state, { bpm: 120, tempos: [] });
    editor.sources.clear();
    editor.sources.set('a.wav', { id: 'a.wav', bpm: null, beatmatch: false, firstBeat: 0, duration: 600 });
  });

  test('a shared reverb is not carried by its track', () => {
    state.tracks = [track('bare'), track('own', reverb(2)), track('shared', reverb(2))];
    state.clips = state.tracks.map((t) => ({ id: t.id, trackId: t.id, sourceId: 'a.wav', startBeat: 0, offset: 0, length: 2, gain: 1 }));
    const costs = trackCosts(0, 8, (t) => t.id === 'shared').map((c) => c.cost);
    assert.equal(costs[2], costs[0]);
    assert.ok(costs[1] > 10 * costs[0]);
  });
});
