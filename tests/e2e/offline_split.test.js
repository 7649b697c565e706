// An offline render split over several contexts against the same render in one context with
// every track built into it: equal up to the order of float sums, through the master's limiter
// and straight out, with mute and solo; and with tracks sharing their reverbs, convolved in chunks.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageSession } from './support/browser.js';
import {
  assertShared, compareSplitRender, equalRenders, MIXED, RATE, setUp, SHARED, SHARED_CASES,
} from './support/split-render.js';

let session, page;
before(async () => {
  session = await startPageSession();
  page = await session.browser.newPage();
  await page.goto(session.url + 'blank.html');
});
after(() => session?.close());

const compare = (options) => compareSplitRender(page, { rate: RATE, ...options });

describe('a render split over several contexts', () => {
  before(() => page.evaluate(setUp, { ...MIXED, rate: RATE }));

  for (const [what, options] of [
    ['through the master chain, into its limiter', { a: 1, b: 9, master: true, contexts: 3 }],
    ['as many contexts as tracks', { a: 0, b: 8, master: true, contexts: 8 }],
    ['straight out, as a bounce renders', { a: 1, b: 9, master: false, contexts: 4 }],
  ]) {
    test(`equals the one-context render ${what}`, async () => {
      const r = await compare(options);
      assert.ok(r.peak > 0.9, `loud enough to matter: ${r.peak}`);
      equalRenders(r, what, options.master);
    });
  }

  test('keeps mute and solo: soloed tracks only, a muted solo silent', async () => {
    const tracks = { vocal: { solo: true }, reverb: { solo: true }, line: { solo: true, mute: true }, plain: { mute: true } };
    const r = await compare({ a: 0, b: 8, master: true, contexts: 4, tracks });
    assert.ok(r.peak > 0.1, `the soloed tracks sound: ${r.peak}`);
    equalRenders(r, 'solo and mute', true);
  });

  test('with every track silenced it renders silence', async () => {
    const tracks = Object.fromEntries(MIXED.tracks.map((t) => [t.id, { mute: true }]));
    const r = await compare({ a: 0, b: 8, master: true, contexts: 4, tracks });
    assert.equal(r.peak, 0);
    equalRenders(r, 'all muted', true);
  });
});

describe('a split render with tracks sharing reverbs', () => {
  before(() => page.evaluate(setUp, { ...SHARED, rate: RATE }));

  for (const [what, options] of SHARED_CASES) {
    test(`equals the one-context render ${what}`, async () => {
      const r = await compare(options);
      assert.ok(r.peak > 0.5, `loud enough to matter: ${r.peak}`);
      equalRenders(r, what, options.master);
      assertShared(r, what);
    });
  }

  test('keeps mute and solo', async () => {
    const tracks = { left: { solo: true }, centreMono: { solo: true }, amountLine: { solo: true }, right: { solo: true, mute: true } };
    const r = await compare({ a: 0, b: 16, master: true, contexts: 4, tracks });
    assert.ok(r.peak > 0.1, `the soloed tracks sound: ${r.peak}`);
    equalRenders(r, 'solo and mute', true);
  });
});
