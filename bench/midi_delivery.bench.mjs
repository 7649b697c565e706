// Host-to-page MIDI delivery in the real program under a display: 8000 control changes written one
// at a time (about 2.5 ms apart) to the test MIDI input once the page has drawn ten frames after
// its load event. Each midimessage handler stamps the page's wall clock (Date.now()) and keeps the
// stamp; the stamps are reported once, at the end, so that no report runs on the page's main thread
// around the next message. The clock gives whole milliseconds, as does performance.now(): the web
// view gives nothing finer to a page of its own scheme, which is never cross-origin isolated.
//
// Exact despite the coarse stamp: both sides read the same system clock, and each write goes out at
// a chosen phase within the clock's millisecond (right after the millisecond N begins, plus 0, 1/4,
// 1/2 or 3/4 ms, taking turns). A stamp S then says exactly whether the delay d reached m − phase
// for every whole m (S − N ≥ m ⇔ d ≥ m − phase), so each phase group measures the share of messages
// over the thresholds of a quarter-millisecond grid; percentiles are read off that grid (a p99 is
// the grid step holding it, not a bound up to 1 ms high), and the share at or over 2 ms is the
// phase-0 group's m = 2. The phase is known to within 0.04 ms: the clock's tick is caught within
// 0.02 ms, and a write that leaves more than 0.02 ms after its phase (the benchmark preempted) is
// left out of the figures (2 to 3 % of them). Check of the clocks: no stamp may lie before its
// write's millisecond, nor (with a report per message) after the benchmark got the report.
//
// It also prints the old figure, the upper bound stamp + 1 ms − write, and the CPU time of the
// host's and the web process's main threads per message (from /proc over the run; it includes the
// reports and the idle frames). The tail is run-queue waits of the host's reader thread and the web
// process's main thread, so it follows what else runs on the machine (other browsers' threads above
// all).
// MIDI_BENCH_MESSAGES=n changes the count; MIDI_BENCH_PROGRAM=path runs another copy of the
// executable, with its web-extensions folder beside it, for comparisons; MIDI_BENCH_REPORT=each
// makes the page report every message at once and the benchmark wait for that report before the
// next write.
//   ./scripts/with-display node bench/midi_delivery.bench.mjs   (after ./scripts/build)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, openSync, readFileSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchProgram, PROGRAM } from '../tests/app/support/program.js';

const MESSAGES = Number(process.env.MIDI_BENCH_MESSAGES ?? 8000);
const REPORT_EACH = process.env.MIDI_BENCH_REPORT === 'each';
// Another copy of the executable (with its web-extensions folder beside it), to compare builds.
const program = process.env.MIDI_BENCH_PROGRAM || PROGRAM;
const PHASES = [0, 0.25, 0.5, 0.75];
// A write whose phase is less certain than this (the benchmark was preempted) is left out.
const PHASE_SLACK_MS = 0.02;
const TARGET_MS = 2;

const probe = (messages, each) => `
const report = (m) => window.webkit.messageHandlers.testReport.postMessage(JSON.stringify(m));
addEventListener('load', async () => {
  const access = await navigator.requestMIDIAccess();
  const values = [];
  const stamps = [];
  const take = ${each}
    ? (e) => report({ got: e.data[2], at: Date.now() })
    : (e) => {
      stamps.push(Date.now());
      values.push(e.data[2]);
      if (stamps.length === ${messages}) report({ values, stamps });
    };
  for (const input of access.inputs.values()) input.onmidimessage = take;
  // The editor's start (its first frames on software GL) is over before the controller moves.
  for (let frames = 0; frames < 10; frames++) await new Promise((resolve) => requestAnimationFrame(resolve));
  report({ ready: true });
});`;

// Waits for the next whole millisecond of the system clock, then `phase` ms more. Gives that
// millisecond and the monotonic time it began at, or nothing when the wait was preempted.
function alignTo(phase) {
  const start = Date.now();
  let before = performance.now();
  let ms;
  while ((ms = Date.now()) === start) before = performance.now();
  const began = performance.now();
  if (began - before > PHASE_SLACK_MS) return null;
  while (performance.now() - began < phase);
  return { ms, began };
}

// CPU time of a process's main thread in clock ticks (utime + stime, 100 a second).
function mainThreadTicks(pid) {
  const stat = readFileSync(`/proc/${pid}/task/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

function webProcessOf(pid) {
  const children = readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/);
  return children.find((child) => readFileSync(`/proc/${child}/comm`, 'utf8').startsWith('WebKitWebProces'));
}

// Share of each phase group's messages at or over every threshold m − phase of the grid.
function shareOver(sent) {
  const top = Math.max(...sent.map((s) => s.whole)) + 1;
  const grid = [];
  for (const phase of PHASES) {
    const group = sent.filter((s) => s.phase === phase);
    for (let m = 1; m <= top; m++) {
      grid.push({ at: m - phase, share: group.filter((s) => s.whole >= m).length / group.length });
    }
  }
  return grid.sort((a, b) => a.at - b.at);
}

// The grid step that holds the p-quantile: past the last threshold that more than 1 − p of its
// group reached, so a group's noise below it cannot make the figure smaller.
function quantile(grid, p) {
  const index = grid.findLastIndex(({ share }) => share > 1 - p);
  const below = index < 0 ? 0 : grid[index].at;
  const at = index + 1 < grid.length ? grid[index + 1].at : below + 1 / PHASES.length;
  return `${below.toFixed(2)}–${at.toFixed(2)}`;
}

const home = mkdtempSync(join(tmpdir(), 'sonavell-midi-bench-'));
try {
  const fifo = join(home, 'midi-in');
  execFileSync('mkfifo', [fifo]);
  const app = launchProgram(home, [], probe(MESSAGES, REPORT_EACH), { SONAVELL_TEST_MIDI_INPUT: fifo }, program);
  await app.next('ready');
  const processes = { host: app.child.pid, web: webProcessOf(app.child.pid) };
  const ticksBefore = { host: mainThreadTicks(processes.host), web: mainThreadTicks(processes.web) };
  const writer = openSync(fifo, 'w');
  const writes = [];
  const stamps = [];
  for (let i = 0; i < MESSAGES; i++) {
    const value = i % 128;
    const phase = PHASES[i % PHASES.length];
    // A controller sends a message every few ms at most while a fader moves.
    await new Promise((resolve) => setTimeout(resolve, 2));
    let aligned;
    while (!(aligned = alignTo(phase)));
    const start = performance.now();
    writeSync(writer, Buffer.from([0xb0, 7, value]));
    const late = start - aligned.began - phase;
    writes.push({ value, phase, ms: aligned.ms, kept: late <= PHASE_SLACK_MS });
    if (REPORT_EACH) stamps.push({ ...(await app.next('got')), received: Date.now() });
  }
  const cpuMs = (name) => (((mainThreadTicks(processes[name]) - ticksBefore[name]) * 10) / MESSAGES).toFixed(3);
  const cpu = `web process ${cpuMs('web')}, host ${cpuMs('host')}`;
  if (!REPORT_EACH) {
    const { values, stamps: at } = await app.next('stamps');
    stamps.push(...at.map((stamp, i) => ({ got: values[i], at: stamp })));
  }
  const sent = [];
  for (const [i, write] of writes.entries()) {
    const { got, at, received } = stamps[i];
    if (got !== write.value) throw new Error(`message ${i}: expected ${write.value}, got ${got}`);
    // The same clock on both sides: no stamp before its write's millisecond, none after its answer.
    if (at < write.ms || (received !== undefined && at > received)) {
      throw new Error(`message ${i}: stamp ${at} outside [${write.ms}, ${received ?? '…'}]: the clocks disagree`);
    }
    if (write.kept) sent.push({ phase: write.phase, whole: at - write.ms });
  }
  const grid = shareOver(sent);
  const over = grid.find((g) => g.at === TARGET_MS).share;
  const upper = sent.map((s) => s.whole + 1 - s.phase).sort((a, b) => a - b);
  const upperAt = (q) => upper[Math.min(upper.length - 1, Math.floor(q * upper.length))].toFixed(2);
  console.log(`${MESSAGES} messages (${sent.length} at their phase), reports ${REPORT_EACH ? 'one per message' : 'at the end'}`);
  console.log(`one-way ms (exact, quarter-ms steps): median ${quantile(grid, 0.5)}, p90 ${quantile(grid, 0.9)}, ` +
    `p99 ${quantile(grid, 0.99)}, p99.9 ${quantile(grid, 0.999)}`);
  console.log(`at or over ${TARGET_MS} ms: ${(over * 100).toFixed(2)} % of messages (target: under 1 %)`);
  console.log(`one-way ms (upper bound, stamp + 1 − write): median ${upperAt(0.5)}, p99 ${upperAt(0.99)}, max ${upperAt(1)}`);
  console.log(`main-thread CPU ms per message (with the reports and idle frames): ${cpu}`);
  app.child.kill();
  await app.exited;
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}
