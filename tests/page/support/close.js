// A number within `eps` of the expected one.
import assert from 'node:assert/strict';

export const close = (actual, expected, eps = 1e-9, message = undefined) =>
  assert.ok(Math.abs(actual - expected) <= eps, message ?? `${actual} is not within ${eps} of ${expected}`);
