// Effect chain cost: 60 s of the 500-clip, 40-track song rendered offline with every track's
// effects on, against the same tracks bare, in one offline context and split over several, as a
// multiple of real time, in headless Chromium and in the program's own web view (WebKitGTK,
// under Xvfb).
//   ./scripts/build && ./scripts/with-display node bench/fx_render.bench.mjs [seconds, default 60] [Chromium|WebKitGTK]
// FX_NO_REVERB=1 leaves every track's reverb off; FX_SPLIT_ONLY=1 skips the full render in one
// context (minutes long).
import { startPageSession } from '../tests/e2e/support/browser.js';
import { launchProgram, pageModuleScript } from '../tests/app/support/program.js';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildBenchSession } from './support/playback-session.js';
import { timeFxRender } from './support/fx-render.js';

const OPTIONS = { seconds: Number(process.argv[2] ?? 60), rate: 44100, noReverb: !!process.env.FX_NO_REVERB, splitOnly: !!process.env.FX_SPLIT_ONLY };
const source = `const buildBenchSession = ${buildBenchSession};\nconst timeFxRender = ${timeFxRender};\n`;

async function inChromium() {
  const session = await startPageSession();
  try {
    const page = await session.browser.newPage();
    await page.goto(session.url + 'blank.html');
    await page.addScriptTag({ content: source + 'window.timeFxRender = timeFxRender;' });
    return await page.evaluate((options) => window.timeFxRender(options), OPTIONS);
  } finally {
    await session.close();
  }
}

async function inWebKit() {
  const home = mkdtempSync(join(tmpdir(), 'sonavell-fx-bench-'));
  const run = launchProgram(home, [], pageModuleScript(`${source}
try { report({ fx: await timeFxRender(${JSON.stringify(OPTIONS)}) }); } catch (error) { report({ fx: null, failure: String(error) }); }`));
  try {
    const { fx, failure } = await run.next('fx', 3600000);
    if (!fx) throw new Error(failure);
    return fx;
  } finally {
    run.child.kill('SIGKILL');
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

console.log('| engine | tracks | seconds | cores | contexts | reverbs shared | bare, one context s | bare, split s | full, one context s | full, split s | full one × real time | full split × real time | split speed-up |');
console.log('|---|---|---|---|---|---|---|---|---|---|---|---|---|');
const only = process.argv[3];
for (const [engine, measure] of [['Chromium', inChromium], ['WebKitGTK', inWebKit]].filter(([name]) => !only || name === only)) {
  const f = await measure();
  const x = (s) => (s === null ? '—' : (f.seconds / s).toFixed(1));
  const s = (t) => (t === null ? '—' : t.toFixed(2));
  console.log(`| ${engine} | ${f.tracks} | ${f.seconds} | ${f.cores} | ${f.contexts} | ${f.shared ? 'yes' : 'no'} | ${f.bare.one.toFixed(2)} | ${f.bare.split.toFixed(2)} | ${s(f.full.one)} | ${f.full.split.toFixed(2)} | ${x(f.full.one)} | ${x(f.full.split)} | ${f.full.one === null ? '—' : (f.full.one / f.full.split).toFixed(2)} |`);
}
