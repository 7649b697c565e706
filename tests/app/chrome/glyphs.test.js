// Every symbol the page shows draws as a glyph in the program's web view, not as the
// missing-glyph box.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchProgram, pageModuleScript, testHome } from '../support/program.js';
import { missingGlyphs, pageSymbols } from '../../fixtures/page-symbols.js';

test('every symbol of the page has a glyph in the web view', { timeout: 300000 }, async (t) => {
  const symbols = pageSymbols();
  const home = testHome(t, 'sonavell-glyphs-');
  const run = launchProgram(home, [], pageModuleScript(`report({ missing: (${missingGlyphs})(${JSON.stringify(symbols)}) });`));
  t.after(() => run.child.kill('SIGKILL'));
  assert.deepEqual((await run.next('missing')).missing, []);
});
