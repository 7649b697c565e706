// Launch, command bridge, large bodies and idle memory of the real program. Starts build/sonavell
// under a display with a fresh HOME (removed at the end) and a timing script injected into the page
// (the test seam SONAVELL_TEST_SCRIPT).
// - launch: from spawning the process to the page's load event, median of 5 launches;
// - bridge: round trips timed in the page through __SHELL__.core.invoke: a small command
//   (startup_file), mean of 1000; a 50 MiB raw body to startup_file, which takes any payload, so
//   the figure is the transport (page, network process, scheme handler, body read to the end,
//   dispatcher and answer), median of 7;
// - large bodies: the program's peak resident set (VmHWM) while the page saves 200 MiB with
//   save_file, against its peak just before; and the longest startup_file round trip (a command
//   answered on the main thread) while a 200 MB JSON argument reaches file_info;
// - idle memory: PSS and RSS from /proc/*/smaps_rollup of the program and its WebKit web and
//   network processes after 5 s idle on the empty page.
// The launch figure is mostly the web view's GL road (see bench/startup_paint.bench.mjs) and the
// machine's load: the test launcher disables Mesa's shader cache (MESA_SHADER_CACHE_DISABLE), so
// every launch compiles its shaders anew, and every launch starts from an empty HOME (no website
// data, no caches). PSS splits each shared page among every process on the machine that maps it, so
// it moves with what else runs (other WebKit programs lower it); RSS does not. Compare figures of
// one session.
//   ./scripts/build && ./scripts/with-display node bench/shell_bench.mjs
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchProgram } from '../tests/app/support/program.js';
import { childProcesses, peakResidentKiB } from '../tests/app/support/processes.js';

const LAUNCHES = 5;

const PAGE = `
const report = (m) => window.webkit.messageHandlers.testReport.postMessage(JSON.stringify(m));
const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
addEventListener('load', () => report({ loaded: true }));
const runBridge = async () => {
  const invoke = __SHELL__.core.invoke;
  for (let i = 0; i < 50; i++) await invoke('startup_file');
  // The page's clock is coarse, so the small call is timed over the whole series.
  const began = performance.now();
  for (let i = 0; i < 1000; i++) await invoke('startup_file');
  const smallMs = (performance.now() - began) / 1000;
  const body = new Uint8Array(50 * 1024 * 1024).map((_, i) => i);
  const big = [];
  for (let i = 0; i < 7; i++) {
    const t = performance.now();
    await invoke('startup_file', body);
    big.push(performance.now() - t);
  }
  report({ bridge: { smallMs, bigMs: median(big) } });
};
// The host's memory while it saves 200 MiB (the node side reads its peak), then the longest
// small round trip while the host receives a 200 MB JSON argument: a parse on the main thread
// would hold every answer back.
const runLargeBodies = async () => {
  const invoke = __SHELL__.core.invoke;
  report({ beforeSave: true });
  await invoke('save_file', new Uint8Array(200 * 1024 * 1024).fill(7), { headers: { path: @SAVE_PATH@ } });
  report({ saved: true });
  const large = invoke('file_info', { path: '/nonexistent', padding: 'x'.repeat(200 * 1000 * 1000) });
  let done = false;
  large.finally(() => { done = true; });
  let longest = 0;
  while (!done) {
    const t = performance.now();
    await invoke('startup_file');
    longest = Math.max(longest, performance.now() - t);
  }
  report({ stall: { longestMs: longest } });
};
if (@BRIDGE@) addEventListener('load', runBridge);
if (@LARGE@) addEventListener('load', runLargeBodies);
`;

// Resident and proportional set sizes in KiB (shared pages split among their users).
function memoryKiB(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const field = (name) => Number(new RegExp(`${name}:\\s+(\\d+)`).exec(rollup)?.[1] ?? 0);
  return { rss: field('Rss'), pss: field('Pss') };
}

// Every run gets a fresh home, removed once the runs are over. The launch figure counts from
// just before the spawn.
const homes = [];
function start({ bridge = false, large = false } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'sonavell-bench-'));
  homes.push(home);
  const began = process.hrtime.bigint();
  const page = PAGE.replace('@BRIDGE@', String(bridge)).replace('@LARGE@', String(large))
    .replace('@SAVE_PATH@', JSON.stringify(encodeURIComponent(join(home, 'large.bin'))));
  return { ...launchProgram(home, [], page), began };
}

async function stop(run) {
  run.child.kill('SIGKILL');
  await run.exited;
}

const ms = (from) => Number(process.hrtime.bigint() - from) / 1e6;
const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];

const launches = [];
for (let i = 0; i < LAUNCHES; i++) {
  const run = start();
  await run.next('loaded');
  launches.push(ms(run.began));
  await stop(run);
}
console.log(`launch to page loaded: median ${median(launches).toFixed(0)} ms over ${LAUNCHES} (${launches.map((x) => x.toFixed(0)).join(', ')})`);

const run = start();
await run.next('loaded');
await new Promise((r) => setTimeout(r, 5000));
const processes = [run.child.pid, ...childProcesses(run.child.pid)];
const sizes = processes.map(memoryKiB);
const names = processes.map((pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').trim());
const mib = (kib) => (kib / 1024).toFixed(0);
console.log(`idle memory after 5 s: PSS ${mib(sizes.reduce((s, m) => s + m.pss, 0))} MiB in all; ` +
  names.map((name, i) => `${name} PSS ${mib(sizes[i].pss)} / RSS ${mib(sizes[i].rss)} MiB`).join(', '));
await stop(run);

const bridged = start({ bridge: true });
const { bridge } = await bridged.next('bridge');
console.log(`bridge round trip, startup_file: mean ${(bridge.smallMs * 1000).toFixed(0)} µs over 1000`);
console.log(`bridge round trip, 50 MiB raw body: median ${bridge.bigMs.toFixed(0)} ms over 7 ` +
  `(${(50 / (bridge.bigMs / 1000)).toFixed(0)} MiB/s)`);
await stop(bridged);

const large = start({ large: true });
await large.next('beforeSave');
const peakBefore = peakResidentKiB(large.child.pid);
await large.next('saved', 120000);
const peakSaving = peakResidentKiB(large.child.pid);
console.log(`program peak RSS while saving 200 MiB: ${mib(peakSaving)} MiB, ${mib(peakSaving - peakBefore)} MiB above its peak before`);
const { stall } = await large.next('stall', 120000);
console.log(`longest small round trip while a 200 MB JSON argument arrives: ${stall.longestMs.toFixed(0)} ms`);
await stop(large);
// The web processes may still flush their caches for a moment after the program is gone.
for (const home of homes) rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
