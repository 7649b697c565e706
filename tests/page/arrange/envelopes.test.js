import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import {
  CURVES, clipEnvelope, clipGainAt, clipPanAt, curveFn, envAt, envPoints, hasClipPan, ptsValueAt, splitPts,
} from '../../../page/app/arrange/envelopes.js';
import { close } from '../support/close.js';

// At 120 BPM an unmatched clip of 4 s lasts 8 beats.
const clip = (id, trackId, startBeat, fields = {}) =>
  ({ id, trackId, sourceId: 'x.wav', startBeat, offset: 0, length: 4, gain: 1, ...fields });

describe('clip envelopes', () => {
  beforeEach(() => {
    state.bpm = 120;
    state.tempos = [];
    state.clips = [];
    editor.sources.clear();
  });

  test('overlapping clips on one track cross-fade with S-curves that sum to full gain', () => {
    const a = clip('a', 't1', 0);
    const b = clip('b', 't1', 6);
    state.clips = [a, b];
    const ea = clipEnvelope(a);
    const eb = clipEnvelope(b);
    assert.deepEqual([ea.fi, ea.fo, ea.outCurve, ea.autoOut], [0, 2, 'smooth', true]);
    assert.deepEqual([eb.fi, eb.fo, eb.inCurve, eb.autoIn], [2, 0, 'smooth', true]);
    for (const beat of [6, 6.3, 7, 7.9, 8]) close(envAt(a, ea, beat) + envAt(b, eb, beat), 1, 1e-12);
    b.trackId = 't2';
    assert.deepEqual([clipEnvelope(a).fo, clipEnvelope(b).fi], [0, 0]);
  });

  test('a longer manual fade keeps its length and shape', () => {
    const a = clip('a', 't1', 0, { fadeOut: 4, fadeOutCurve: 'linear' });
    const b = clip('b', 't1', 6);
    state.clips = [a, b];
    const ea = clipEnvelope(a);
    assert.deepEqual([ea.fo, ea.outCurve, ea.autoOut], [4, 'linear', false]);
    assert.deepEqual([clipEnvelope(b).fi, clipEnvelope(b).inCurve], [2, 'smooth']);
  });

  test('clips inside another or starting on its beat make no automatic fade', () => {
    const outer = clip('o', 't1', 0);
    const inner = clip('i', 't1', 2, { length: 0.5 });
    const same = clip('s', 't1', 0, { length: 2 });
    state.clips = [outer, inner, same];
    for (const c of state.clips) {
      const env = clipEnvelope(c);
      assert.deepEqual([env.autoIn, env.autoOut], [false, false], c.id);
    }
  });

  test('fades longer than the clip give the fade-in priority', () => {
    const c = clip('a', 't1', 0, { fadeIn: 6, fadeOut: 6 });
    state.clips = [c];
    const env = clipEnvelope(c);
    assert.deepEqual([env.fi, env.fo], [6, 2]);
  });

  test('fade gain at the edges, in the middle of a smooth fade and outside the clip', () => {
    const c = clip('a', 't1', 4, { fadeIn: 2, fadeInCurve: 'smooth', fadeOut: 2, fadeOutCurve: 'fast' });
    state.clips = [c];
    const env = clipEnvelope(c);
    assert.equal(envAt(c, env, 4), 0);
    close(envAt(c, env, 5), 0.5);
    assert.equal(envAt(c, env, 6), 1);
    close(envAt(c, env, 11), 1 - 0.5 ** 3);
    assert.equal(envAt(c, env, 3), 0);
    assert.equal(envAt(c, env, 12.5), 0);
  });

  test('fade shapes, with unknown names falling back to linear', () => {
    const cases = [['fast', 0.5, 0.875], ['linear', 0.3, 0.3], ['slow', 0.5, 0.125], ['smooth', 0.25, 0.5 - 0.5 * Math.SQRT1_2],
      ['sharp', 0.75, 0.5625], ['sharp', 0.25, 0.4375], ['nonsense', 0.4, 0.4], [undefined, 0.6, 0.6], ['toString', 0.2, 0.2]];
    for (const [name, x, expected] of cases) close(curveFn(name)(x), expected, 1e-12);
    assert.deepEqual(Object.keys(CURVES), ['fast', 'linear', 'slow', 'smooth', 'sharp']);
  });

  test('playback points: 24 per fade plus one per gain point, inside the range only', () => {
    const c = clip('a', 't1', 0, { fadeIn: 2, fadeOut: 2, gainPts: [{ r: 3, v: 1 }, { r: 5, v: 0.5 }] });
    state.clips = [c];
    const env = clipEnvelope(c);
    const all = envPoints(c, env, -1, 9);
    assert.equal(all.length, 50);
    assert.ok(all.includes(2) && all.includes(6) && !all.includes(0) && !all.includes(8));
    assert.deepEqual([...all].sort((x, y) => x - y), all);
    assert.deepEqual(envPoints(c, env, 2.5, 5.5), [3, 5]);
  });

  test('point lines: level outside, straight between, the later of equal points holds', () => {
    const pts = [{ r: 0, v: 1 }, { r: 4, v: 0.5 }];
    for (const [r, v] of [[2, 0.75], [10, 0.5], [-1, 1], [4, 0.5], [0, 1]]) close(ptsValueAt(pts, r, 9), v);
    const step = [{ r: 0, v: 0 }, { r: 2, v: 0.2 }, { r: 2, v: 0.8 }, { r: 4, v: 1 }];
    assert.equal(ptsValueAt(step, 2, 9), 0.8);
    close(ptsValueAt(step, 3, 9), 0.9);
    assert.equal(ptsValueAt([{ r: 1, v: 0.3 }, { r: 1, v: 0.6 }], 1, 9), 0.6);
    assert.equal(ptsValueAt(undefined, 1, 9), 9);
    assert.equal(ptsValueAt([], 1, 9), 9);
  });

  test('gain and pan at a beat', () => {
    const c = clip('a', 't1', 4, { gain: 2, gainPts: [{ r: 0, v: 1 }, { r: 4, v: 0.5 }], pan: 0.3 });
    close(clipGainAt(c, 6), 1.5);
    assert.equal(clipGainAt(clip('b', 't1', 0, { gain: 0.5 }), 3), 0.5);
    assert.equal(clipPanAt(c, 100), 0.3);
    assert.ok(hasClipPan(c));
    c.panPts = [{ r: 0, v: -2 }, { r: 2, v: 1 }];
    assert.equal(clipPanAt(c, 4), -1, 'clamped, and the clip pan is ignored');
    close(clipPanAt(c, 5), -0.5);
    assert.equal(hasClipPan(clip('c', 't1', 0)), false);
  });

  test('cutting a point line keeps the value heard at the cut in both halves', () => {
    const pts = [{ r: 0, v: 1 }, { r: 4, v: 0.5 }];
    assert.deepEqual(splitPts(pts, 2), [[{ r: 0, v: 1 }, { r: 2, v: 0.75 }], [{ r: 0, v: 0.75 }, { r: 2, v: 0.5 }]]);
    assert.deepEqual(splitPts([{ r: 0, v: 1 }, { r: 2, v: 0 }, { r: 4, v: 1 }], 2),
      [[{ r: 0, v: 1 }, { r: 2, v: 0 }], [{ r: 0, v: 0 }, { r: 2, v: 1 }]]);
    assert.deepEqual(splitPts(undefined, 2), [undefined, undefined]);
    assert.deepEqual(pts, [{ r: 0, v: 1 }, { r: 4, v: 0.5 }], 'the original list is left alone');
  });
});
