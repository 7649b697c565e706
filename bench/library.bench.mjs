// The library panel with 10,000 files, in headless Chromium and in the program's web view
// (under a display). Needs the built page and program.
//   ./scripts/build && ./scripts/with-display node bench/library.bench.mjs
// FILES, ROUNDS and ENGINES ("Chromium", "WebKitGTK" or both, comma-separated) change the run.
import { inChromium, inWebKit } from './support/engines.js';
import { timeLibrary } from './support/library-timing.js';

const OPTIONS = { fileCount: Number(process.env.FILES || 10000), smallCount: 100, rounds: Number(process.env.ROUNDS || 7) };
// Each round lays out every one of the 10,000 rows five times in the program (the floor of the
// keystrokes with their layout), several seconds each in that engine.
const ENGINES = { Chromium: () => inChromium(timeLibrary, OPTIONS), WebKitGTK: () => inWebKit(timeLibrary, OPTIONS, { waitMs: 300000 * OPTIONS.rounds }) };

const ms = (v) => v.toFixed(2);
console.log('| engine | search keystroke ms (floor) | ratio | keystroke + layout ms (every row laid out) | ratio | sort click ms (floor) | ratio | natural sort ms | collator sort ms | ratio | updateLibRow µs, 100 rows at 100 / 10,000 files (2,000 rows) |');
console.log('|---|---|---|---|---|---|---|---|---|---|---|');
const engines = (process.env.ENGINES || 'Chromium,WebKitGTK').split(',');
for (const engine of engines) {
  const r = await ENGINES[engine]();
  console.log(`| ${engine} | ${ms(r.keystrokes.ours)} (${ms(r.keystrokes.floor)}) | ${r.keystrokes.ratio.toFixed(2)} | ${ms(r.laidOut.ours)} (${ms(r.laidOut.floor)}) | ${r.laidOut.ratio.toFixed(2)} | ${ms(r.sortClicks.ours)} (${ms(r.sortClicks.floor)}) | ${r.sortClicks.ratio.toFixed(2)} | ${ms(r.naturalSort)} | ${ms(r.collatorSort)} | ${(r.naturalSort / r.collatorSort).toFixed(2)} | ${r.rowSmall.toFixed(1)} / ${r.rowLarge.toFixed(1)} (${r.rowSpread.toFixed(1)}) |`);
}
