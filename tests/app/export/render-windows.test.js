// The program's web view renders a long mix window by window as it renders it in one context:
// an echo that repeats for 34 s, and a vocal preset that runs in over the margin alone. The
// export's road in the engine that runs it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { answerInPage } from '../support/program.js';
import { setUp } from '../../e2e/support/split-render.js';
import { LONG_ECHO, VOCAL_ALONE, WINDOW_TOLERANCE, windowedDiff } from '../../e2e/support/window-render.js';

const RATE = 22050;
const CASES = [
  ['an echo that repeats for 34 s beside a plain track', LONG_ECHO],
  ['a vocal preset alone', VOCAL_ALONE],
];

test('windows of a long render join into the render in one context in the web view', { timeout: 300000 }, async (t) => {
  const results = await answerInPage(t, 'sonavell-windows-', { setUp, windowedDiff }, `
    const results = [];
    for (const [, arrangement] of ${JSON.stringify(CASES)}) {
      await setUp({ ...arrangement, rate: ${RATE} });
      results.push(await windowedDiff({ ...arrangement, rate: ${RATE} }));
    }
    return results;`);
  CASES.forEach(([what], i) => {
    const r = results[i];
    assert.equal(r.length, r.frames, `${what}: length`);
    assert.ok(r.peak > 0.5, `${what}: loud enough to matter: ${r.peak}`);
    assert.ok(r.diff < WINDOW_TOLERANCE, `${what}: largest difference ${r.diff} at ${r.at} s`);
  });
});
