// Effect chain cost: 60 s (or the seconds given) of the 500-clip, 40-track song
// (bench/support/playback-session.js) rendered offline at 44.1 kHz through the export's road
// (renderTracks with the master chain, as renderMix does; bench/support/fx-render.js), bare and
// with every track's effects on (vocal preset "pop" at amount 1, DJ filter 0.2, bass +3 and treble
// -2 dB, echo 3/4 beat with feedback 0.4, reverb 2.5 s), each once in one offline context and once
// split over as many contexts as the render may use, in one run; in headless Chromium and in the
// program's own web view (WebKitGTK, under Xvfb), one engine after the other unless one is named.
// Prints seconds and multiples of real time.
// "cores" is navigator.hardwareConcurrency (WebKitGTK caps it at 8), at most one context per core;
// the contexts past the first and the master pass's output hold at most 512 MiB of float stereo, so
// a longer render splits less. "reverbs shared" says whether that memory let the split render share
// the tracks' reverbs (summed into send pairs and convolved in workers by DSP.convolvePair; a track
// with a line for reverb amount, volume or pan keeps its own).
// FX_SPLIT_ONLY=1 skips the full render in one context (minutes long); FX_NO_REVERB=1 turns every
// reverb off, the floor the reverbs are added to.
//   ./scripts/build && ./scripts/with-display node bench/fx_render.bench.mjs [seconds, default 60] [Chromium|WebKitGTK]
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
