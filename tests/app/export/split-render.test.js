// The program's web view renders arrangements with shared reverbs split over several contexts,
// the reverbs convolved in its workers: equal to a right reference, the web view's render of
// everything but the reverbs plus direct convolutions (its own convolver is off offline by up to
// a third of the peak, so its one-context render is no reference). The export's road in the
// engine that runs it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { answerInPage } from '../support/program.js';
import { setUp } from '../../e2e/support/split-render.js';
import { referenceDiff, REFERENCE_RATE, TAPPED, TAPPED_SENDING_CHANNELS } from '../support/reverb-reference.js';

// Straight out the reference's float sums and the convolutions' rounding differ by a few float
// steps at the peak; through the limiter its level detector turns that into slightly other gains.
// A lost or misplaced reverb differs by 1e-2 or more.
const STEPS = 8;
const LIMITED_TOLERANCE = 1e-5;
const CASES = [
  ['straight out', { a: 0, b: 4, master: false, contexts: 3 }],
  ['through the master chain', { a: 0, b: 4, master: true, contexts: 4 }],
  ['from the middle of the song', { a: 1, b: 3, master: false, contexts: 2 }],
];

test('split renders with shared reverbs equal a right reference in the web view', { timeout: 300000 }, async (t) => {
  const results = await answerInPage(t, 'sonavell-split-', { setUp, referenceDiff }, `
    await setUp(${JSON.stringify({ ...TAPPED, rate: REFERENCE_RATE })});
    const results = [];
    for (const [, options] of ${JSON.stringify(CASES)}) results.push(await referenceDiff({ rate: ${REFERENCE_RATE}, ...options }));
    return results;`);
  CASES.forEach(([what, options], i) => {
    const r = results[i];
    assert.equal(r.frames[1], r.frames[0], `${what}: length`);
    assert.ok(r.peak > 0.3, `${what}: loud enough to matter: ${r.peak}`);
    assert.ok(r.made.filter((channels) => channels === TAPPED_SENDING_CHANNELS).length >= 2, `${what}: sending groups ${r.made}`);
    assert.ok(r.convolved.length >= 3, `${what}: reverb chunks ${r.convolved}`);
    const tolerance = options.master ? LIMITED_TOLERANCE : STEPS * r.peak * 2 ** -23;
    assert.ok(r.diff <= tolerance, `${what}: largest difference ${r.diff}`);
  });
});
