// Runs a page function (sent to the page as its source, given `options`) in the editor page of
// headless Chromium or of the program's web view (under a display), each time in a browser or
// program of its own, and returns what it returns. Needs the built page and program.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openEditor, startPageSession } from '../../tests/e2e/support/browser.js';
import { launchProgram, pageModuleScript } from '../../tests/app/support/program.js';

export async function inChromium(fn, options) {
  const session = await startPageSession();
  try {
    const { page } = await openEditor(session);
    await page.goto(session.url + 'index.html');
    await page.addScriptTag({ content: `window.${fn.name} = ${fn};` });
    return await page.evaluate(([name, given]) => window[name](given), [fn.name, options]);
  } finally {
    await session.close();
  }
}

// `waitMs`: how long the program may take to report.
export async function inWebKit(fn, options, waitMs) {
  const home = mkdtempSync(join(tmpdir(), 'sonavell-bench-'));
  const run = launchProgram(home, [], pageModuleScript(`const ${fn.name} = ${fn};
try { report({ result: await ${fn.name}(${JSON.stringify(options)}) }); } catch (error) { report({ result: null, failure: String(error) }); }`));
  try {
    const { result, failure } = await run.next('result', waitMs);
    if (!result) throw new Error(failure);
    return result;
  } finally {
    run.child.kill('SIGKILL');
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}
