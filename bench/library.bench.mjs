// The library panel with 10,000 files (tempo, key and length known), in headless Chromium and in
// the program's web view (the real program under a display, the script injected through the test
// seam); medians of the rounds.
// - search keystroke: renderLibrary after typing each of "a", "al", "alb", "albu", "album 1"; sort
//   click: renderLibrary for five column sorts; each against its floor, building exactly the rows
//   shown (buildLibRow and fillLibRow into one fragment, put into the list), alternated with it in
//   the same run;
// - keystroke + layout: the same keystrokes followed by the style and layout the browser needs
//   before it can draw (scrollHeight and the last row's box), against the floor, which renders
//   every row, followed by the same layout; both replace a list that renderLibrary made and laid
//   out;
// - natural sort: sortByPath of the paths against Array.sort with a plain Intl.Collator;
// - updateLibRow: the mean of 2,000 calls over the same 100 rows in a library of 100 and of 10,000
//   files, the sizes taking turns, and (in brackets) over 2,000 different rows of the 10,000.
// WebKitGTK's clock moves in whole milliseconds, so its single figures scatter. Its run takes
// minutes, most of it the floor's layouts of every row (about 5 s each); its wait for the program's
// result grows with ROUNDS.
// FILES (10000), ROUNDS (7) and ENGINES ("Chromium", "WebKitGTK" or both, comma-separated) change
// the run.
//   ./scripts/build && FILES=10000 ROUNDS=3 ./scripts/with-display node bench/library.bench.mjs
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
