// The track headers with 40 tracks, in headless Chromium and in the program's web view (under a
// display), each on LOADS freshly loaded pages. Needs the built page and program.
//   ./scripts/build && ./scripts/with-display node bench/headers.bench.mjs
// ROUNDS, LOADS and ENGINES ("Chromium", "WebKitGTK" or both, comma-separated) change the run.
import { inChromium, inWebKit } from './support/engines.js';
import { timeHeaders } from './support/header-timing.js';

const OPTIONS = { rounds: Number(process.env.ROUNDS || 15) };
const LOADS = Number(process.env.LOADS || 5);
const ENGINES = { Chromium: () => inChromium(timeHeaders, OPTIONS), WebKitGTK: () => inWebKit(timeHeaders, OPTIONS) };

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (v) => v.toFixed(2);
console.log('| engine | first headers of a page ms, per load | built from nothing ms (the rest after the frame) | built and laid out ms | refilled ms | updated ms |');
console.log('|---|---|---|---|---|---|');
const engines = (process.env.ENGINES || 'Chromium,WebKitGTK').split(',');
for (const engine of engines) {
  const loads = [];
  for (let i = 0; i < LOADS; i++) loads.push(await ENGINES[engine]());
  const of = (key) => ms(median(loads.map((r) => r[key])));
  console.log(`| ${engine} | ${loads.map((r) => ms(r.first)).join(', ')} | ${of('built')} (${of('rest')}) | ${of('laidOut')} | ${of('refilled')} | ${of('updated')} |`);
}
