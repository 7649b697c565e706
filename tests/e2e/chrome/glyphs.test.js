// Every symbol the page shows draws as a glyph in Chromium, not as the missing-glyph box.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { untilStarted } from '../support/arrangement.js';
import { missingGlyphs, pageSymbols } from '../../fixtures/page-symbols.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

test('every symbol of the page has a glyph in its fonts', async () => {
  const symbols = pageSymbols();
  assert.ok(symbols.includes('\u29c9') && symbols.includes('\u26f6') && symbols.includes('\u2026'), 'the page\'s symbols are all found');
  const { page, context } = await openEditor(session);
  await page.goto(session.url + 'index.html');
  await untilStarted(page);
  assert.deepEqual(await page.evaluate(`(${missingGlyphs})(${JSON.stringify(symbols)})`), []);
  await context.close();
});
