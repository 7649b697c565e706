// The header sliders' arithmetic: the bottom of the volume slider is silence, linked tracks
// keep their dB differences, and the pan slider has a detent at the centre.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dbToGain, linkedLevels, panFromSlider, sliderDb, VOL_MIN_DB } from '../../../page/app/mixer/header-controls.js';

test('slider values to gains and back', () => {
  assert.equal(dbToGain(VOL_MIN_DB), 0);
  assert.equal(dbToGain(-60.96), 0, 'within 0.05 dB of the bottom');
  assert.ok(Math.abs(20 * Math.log10(dbToGain(-60.9)) + 60.9) < 1e-9);
  assert.equal(dbToGain(0), 1);
  assert.equal(dbToGain(20), dbToGain(12), 'at most +12 dB');
  assert.equal(sliderDb({ volume: 0 }), VOL_MIN_DB);
  assert.equal(sliderDb({ volume: 1 }), 0);
});

test('linked levels keep their differences; silence on either side moves nothing else', () => {
  const [a, b, c] = ['a', 'b', 'c'];
  const moved = linkedLevels(new Map([[a, -6], [b, -12], [c, -Infinity]]), a, -3);
  assert.deepEqual([...moved.values()], [-3, -9, -Infinity]);
  const fromSilence = linkedLevels(new Map([[a, -Infinity], [b, -12]]), a, -20);
  assert.deepEqual([...fromSilence.values()], [-20, -12]);
});

test('pan detent', () => {
  for (const [v, expected] of [[0.03, 0], [-0.03, 0], [0.031, 0.031], [-0.5, -0.5], [0, 0]]) assert.equal(panFromSlider(v), expected, String(v));
});
