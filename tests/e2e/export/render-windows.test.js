// A long range rendered window by window against the same range rendered in one context: each
// window runs its effects in before its first frame, so the windows join without a seam. Every
// arrangement runs for 24 s or more with short windows, so that most windows start long after
// the effects' run-in began and every seam falls inside sound: a mix of every effect (a vocal
// preset, the DJ filter on a line, an echo, two reverbs, shared and not, a volume line and plain
// clips); a vocal preset alone, whose run-in is only the margin after its memory; and an echo
// that repeats at its most for 34 s, beside a plain track that runs in for less.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageSession } from '../support/browser.js';
import { clip, echo, reverb, setUp, track } from '../support/split-render.js';
import { defaultFx } from '../../../page/app/arrange/fx-record.js';
import { LONG_ECHO, VOCAL_ALONE, vocal, WINDOW_TOLERANCE, windowedDiff } from '../support/window-render.js';

const RATE = 22050;

const MIXED = {
  beats: 48,
  windowSeconds: 3,
  tracks: [
    vocal(),
    track('filter', { fx: { ...defaultFx(), filter: 0.3, echo }, env: { filter: [{ beat: 0, v: -0.4 }, { beat: 40, v: 0.5 }] } }),
    track('room', { pan: 0.3, fx: reverb(1.5, 0.4) }),
    track('hall', { pan: -0.2, fx: reverb(1.5, 0.3) }),
    track('line', { env: { volume: [{ beat: 1, v: 0.2 }, { beat: 44, v: 1.3 }] } }),
    track('plain', { volume: 0.8 }),
  ],
  clips: Array.from({ length: 12 }, (_, k) => [
    clip(`v${k}`, 'vocal', 'noise', 4 * k, 1.5, k % 3),
    clip(`f${k}`, 'filter', 'high', 4 * k + 1, 1.2),
    clip(`r${k}`, 'room', 'noise', 4 * k + 2, 1.8, 1),
    clip(`h${k}`, 'hall', 'mono', 4 * k + 0.5, 1),
    clip(`l${k}`, 'line', 'low', 4 * k, 2),
    clip(`p${k}`, 'plain', k % 2 ? 'low' : 'high', 4 * k + 3, 0.9),
  ]).flat(),
};

let session, page;
before(async () => {
  session = await startPageSession();
  page = await session.browser.newPage();
  await page.goto(session.url + 'blank.html');
});
after(() => session?.close());

const windowedAgainstWhole = (arrangement) => page.evaluate(windowedDiff, { ...arrangement, rate: RATE });

const CASES = [
  ['effects of every kind', MIXED],
  ['a vocal preset alone, run in over the margin', VOCAL_ALONE],
  ['an echo that repeats for 34 s beside a plain track', LONG_ECHO],
];

for (const [what, arrangement] of CASES) {
  test(`windows of a long render join into the render in one context: ${what}`, async () => {
    await page.evaluate(setUp, { ...arrangement, rate: RATE });
    const r = await windowedAgainstWhole(arrangement);
    assert.equal(r.length, r.frames);
    // a window's context starts up to one block before its run-in
    const longest = Math.ceil((arrangement.windowSeconds + Math.max(...r.runIns)) * RATE) + 128;
    assert.ok(Math.max(...r.lengths) <= longest, `no context longer than a window and its run-in: ${Math.max(...r.lengths)}`);
    assert.ok(r.peak > 0.5, `loud enough to matter: ${r.peak}`);
    assert.ok(r.diff < WINDOW_TOLERANCE, `largest difference ${r.diff} at ${r.at} s`);
  });
}
