// Runs a page function (sent to the page as its source, given `options`) in the editor page of
// headless Chromium or of the program's web view (under a display), each time in a browser or
// program of its own, and returns what it returns. Needs the built page and program: those of
// this checkout, or those in the folder `build` (another checkout's build folder, or a copy of its
// page/, sonavell and web-extensions/), for comparing builds.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openEditor, startPageSession } from '../../tests/e2e/support/browser.js';
import { PROGRAM, launchProgram, pageModuleScript } from '../../tests/app/support/program.js';

export async function inChromium(fn, options, { build } = {}) {
  const session = await startPageSession(build ? { pageDir: join(build, 'page') } : {});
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
export async function inWebKit(fn, options, { waitMs, build } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'sonavell-bench-'));
  const run = launchProgram(home, [], pageModuleScript(`const ${fn.name} = ${fn};
try { report({ result: await ${fn.name}(${JSON.stringify(options)}) }); } catch (error) { report({ result: null, failure: String(error) }); }`),
  {}, build ? join(build, 'sonavell') : PROGRAM);
  try {
    const { result, failure } = await run.next('result', waitMs);
    if (!result) throw new Error(failure);
    return result;
  } finally {
    run.child.kill('SIGKILL');
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}
