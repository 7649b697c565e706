// The track headers: renderHeaders with 40 tracks in headless Chromium (a 1440 × 900 page) and in
// the program under a display, each on LOADS freshly loaded pages, a browser or program of its own
// for each.
// - first headers of a page: the first call of a fresh page, 40 tracks in the empty panel, as when
//   the editor opens a 40-track project; one figure per load, and their mean (the finer figure in
//   WebKitGTK, whose clock moves in whole milliseconds);
// - then, alternated within each load for the ROUNDS, each call after a drawn frame: built from
//   nothing, 40 tracks in a panel emptied just before (no header to reuse), and in brackets the
//   headers left for after the frame, built at once and timed apart (completeHeaders); built and
//   laid out, the same build followed by the layout it causes (the last header's box); refilled, 40
//   new tracks in place of those (their headers reused); updated, the same tracks again, as after
//   every edit. Medians of the rounds, then of the loads.
// ROUNDS (15), LOADS (5) and ENGINES ("Chromium", "WebKitGTK" or both, comma-separated) change the
// run; BUILDS (build folders, comma-separated; "build" is this checkout's) compares builds, each
// load running every build in turn, in the other order at the next load. A folder holding a copy of
// another checkout's build/page, build/sonavell and build/web-extensions will do.
//   ./scripts/build && ./scripts/with-display node bench/headers.bench.mjs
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
