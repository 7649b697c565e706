import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fToGain, gainLineY, gainToF, panLineY, waveArea, yToGain, yToPan } from '../../../page/app/arrange/lines.js';
import { close } from '../support/close.js';

test('gain and height fraction in both directions', () => {
  const toF = [[1, 0.25, 0], [2, 0.1246, 1e-4], [0.25, 0.625, 1e-12], [0, 1, 0], [10, 0, 0]];
  for (const [g, f, eps] of toF) close(gainToF(g), f, eps);
  const toGain = [[0, 3.98107, 1e-5], [0.125, 1.99526, 1e-5], [0.24, 1, 0], [0.26, 1, 0], [0.625, 0.25, 1e-12], [0.98, 0, 0]];
  for (const [f, g, eps] of toGain) close(fToGain(f), g, eps);
  assert.equal(fToGain(0.26), 1);
});

test('lines sit in the waveform area below the title strip', () => {
  assert.deepEqual(waveArea(100), { top: 121, h: 77 });
  assert.deepEqual(waveArea(0, 20), { top: 21, h: 4 });
  close(gainLineY(100, 1), 121 + 77 / 4, 1e-9);
  close(yToGain(100, 121 + 77 / 4), 1, 0);
  assert.equal(yToGain(100, 0), fToGain(0), 'above the area is clamped to the top');
  assert.equal(panLineY(0, -1), 21);
  assert.equal(panLineY(0, 1), 98);
});

test('the pan centre is sticky within 4 % of the area', () => {
  const mid = 21 + 77 / 2;
  for (const dy of [-1.5, 0, 1.5]) assert.equal(yToPan(0, mid + dy), 0);
  assert.ok(yToPan(0, mid + 3) > 0.04);
  assert.equal(yToPan(0, 500), 1);
});
