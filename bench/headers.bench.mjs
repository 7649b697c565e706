// The track headers with 40 tracks, in headless Chromium and in the program's web view (under a
// display), each on LOADS freshly loaded pages. Needs the built page and program.
//   ./scripts/build && ./scripts/with-display node bench/headers.bench.mjs
// ROUNDS, LOADS and ENGINES ("Chromium", "WebKitGTK" or both, comma-separated) change the run;
// BUILDS (build folders, comma-separated; "build" is this checkout's) compares builds, their
// loads taking turns.
import { loadavg } from 'node:os';
import { inChromium, inWebKit } from './support/engines.js';
import { timeHeaders } from './support/header-timing.js';

const OPTIONS = { rounds: Number(process.env.ROUNDS || 15) };
const LOADS = Number(process.env.LOADS || 5);
const BUILDS = (process.env.BUILDS || 'build').split(',');
const ENGINES = { Chromium: inChromium, WebKitGTK: inWebKit };
const ownBuild = (build) => (build === 'build' ? {} : { build });

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mean = (values) => values.reduce((sum, v) => sum + v, 0) / values.length;
const ms = (v) => v.toFixed(2);
const load = () => loadavg()[0].toFixed(1);
console.log('| engine | build | first headers of a page ms, per load (mean) | built from nothing ms (the rest after the frame) | built and laid out ms | refilled ms | updated ms |');
console.log('|---|---|---|---|---|---|---|');
const engines = (process.env.ENGINES || 'Chromium,WebKitGTK').split(',');
for (const engine of engines) {
  const loads = new Map(BUILDS.map((build) => [build, []]));
  const loadAverages = [load()];
  for (let i = 0; i < LOADS; i++) {
    for (const build of i % 2 ? [...BUILDS].reverse() : BUILDS) loads.get(build).push(await ENGINES[engine](timeHeaders, OPTIONS, ownBuild(build)));
    loadAverages.push(load());
  }
  for (const [build, results] of loads) {
    const of = (key) => ms(median(results.map((r) => r[key])));
    const firsts = results.map((r) => r.first);
    console.log(`| ${engine} | ${build} | ${firsts.map(ms).join(', ')} (${ms(mean(firsts))}) | ${of('built')} (${of('rest')}) | ${of('laidOut')} | ${of('refilled')} | ${of('updated')} |`);
  }
  console.log(`(${engine}: load average ${loadAverages.join(', ')}, after each turn)`);
}
