// The library panel with 10,000 files and the track headers with 40 tracks, in headless
// Chromium and in the program's web view (under a display). Needs the built page and program.
//   ./scripts/build && ./scripts/with-display node bench/library.bench.mjs
// FILES, ROUNDS and ENGINES ("Chromium", "WebKitGTK" or both, comma-separated) change the run.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openEditor, startPageSession } from '../tests/e2e/support/browser.js';
import { launchProgram, pageModuleScript } from '../tests/app/support/program.js';
import { timeLibrary } from './support/library-timing.js';

const OPTIONS = { fileCount: Number(process.env.FILES || 10000), smallCount: 100, rounds: Number(process.env.ROUNDS || 7) };

async function inChromium() {
  const session = await startPageSession();
  try {
    const { page } = await openEditor(session);
    await page.goto(session.url + 'index.html');
    await page.addScriptTag({ content: `window.timeLibrary = ${timeLibrary};` });
    return await page.evaluate((options) => window.timeLibrary(options), OPTIONS);
  } finally {
    await session.close();
  }
}

async function inWebKit() {
  const home = mkdtempSync(join(tmpdir(), 'sonavell-library-bench-'));
  const run = launchProgram(home, [], pageModuleScript(`const timeLibrary = ${timeLibrary};
try { report({ library: await timeLibrary(${JSON.stringify(OPTIONS)}) }); } catch (error) { report({ library: null, failure: String(error) }); }`));
  try {
    // Each round lays out every one of the 10,000 rows five times (the floor of the keystrokes
    // with their layout), several seconds each in this engine.
    const { library, failure } = await run.next('library', 300000 * OPTIONS.rounds);
    if (!library) throw new Error(failure);
    return library;
  } finally {
    run.child.kill('SIGKILL');
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

const ms = (v) => v.toFixed(2);
console.log('| engine | search keystroke ms (floor) | ratio | keystroke + layout ms (every row laid out) | ratio | sort click ms (floor) | ratio | natural sort ms | collator sort ms | ratio | updateLibRow µs, 100 rows at 100 / 10,000 files (2,000 rows) | renderHeaders 40 tracks ms: updated (built) |');
console.log('|---|---|---|---|---|---|---|---|---|---|---|---|');
const engines = (process.env.ENGINES || 'Chromium,WebKitGTK').split(',');
for (const [engine, measure] of [['Chromium', inChromium], ['WebKitGTK', inWebKit]].filter(([name]) => engines.includes(name))) {
  const r = await measure();
  console.log(`| ${engine} | ${ms(r.keystrokes.ours)} (${ms(r.keystrokes.floor)}) | ${r.keystrokes.ratio.toFixed(2)} | ${ms(r.laidOut.ours)} (${ms(r.laidOut.floor)}) | ${r.laidOut.ratio.toFixed(2)} | ${ms(r.sortClicks.ours)} (${ms(r.sortClicks.floor)}) | ${r.sortClicks.ratio.toFixed(2)} | ${ms(r.naturalSort)} | ${ms(r.collatorSort)} | ${(r.naturalSort / r.collatorSort).toFixed(2)} | ${r.rowSmall.toFixed(1)} / ${r.rowLarge.toFixed(1)} (${r.rowSpread.toFixed(1)}) | ${ms(r.headers)} (${ms(r.headersBuilt)}) |`);
}
