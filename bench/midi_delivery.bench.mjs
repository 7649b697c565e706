// Host-to-page MIDI delivery in the real program: bytes written to the test input arrive as
// `midimessage` events, whose handler stamps the page's clock and answers through the test report
// channel. Two figures per message:
// - one-way: from the write to the handler, by the page's wall clock (Date.now, whole
//   milliseconds) against the benchmark's; the handler ran within [stamp, stamp + 1 ms), so the
//   figure is given as its upper bound (stamp + 1 ms - write), which is at most 1 ms too high;
// - round trip: from the write to the answer on the program's standard output, which adds the
//   report's way back (page, host main loop, pipe) and bounds delivery from above.
// It also gives the CPU time of the host's and the web process's main threads per message.
// Run under a display: ./scripts/with-display node bench/midi_delivery.bench.mjs
// (MIDI_BENCH_MESSAGES=n changes the count, MIDI_BENCH_PROGRAM=path runs another executable.)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, openSync, readFileSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchProgram, PROGRAM } from '../tests/app/support/program.js';

const MESSAGES = Number(process.env.MIDI_BENCH_MESSAGES ?? 2000);
// Another copy of the executable (with its web-extensions folder beside it), to compare builds.
const program = process.env.MIDI_BENCH_PROGRAM || PROGRAM;
const PROBE = `
const report = (m) => window.webkit.messageHandlers.testReport.postMessage(JSON.stringify(m));
addEventListener('load', async () => {
  const access = await navigator.requestMIDIAccess();
  for (const input of access.inputs.values()) input.onmidimessage = (e) => report({ got: e.data[2], at: Date.now() });
  // The editor's start (its first frames on software GL) is over before the controller moves.
  for (let frames = 0; frames < 10; frames++) await new Promise((resolve) => requestAnimationFrame(resolve));
  report({ ready: true });
});`;

const wallNow = () => performance.timeOrigin + performance.now();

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

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))].toFixed(2);
  return `median ${at(0.5)}, p90 ${at(0.9)}, p99 ${at(0.99)}, p99.9 ${at(0.999)}, max ${at(1)}`;
}

const home = mkdtempSync(join(tmpdir(), 'sonavell-midi-bench-'));
try {
  const fifo = join(home, 'midi-in');
  execFileSync('mkfifo', [fifo]);
  const app = launchProgram(home, [], PROBE, { SONAVELL_TEST_MIDI_INPUT: fifo }, program);
  await app.next('ready');
  const processes = { host: app.child.pid, web: webProcessOf(app.child.pid) };
  const ticksBefore = { host: mainThreadTicks(processes.host), web: mainThreadTicks(processes.web) };
  const writer = openSync(fifo, 'w');
  const rounds = [];
  const oneWay = [];
  for (let i = 0; i < MESSAGES; i++) {
    const value = i % 128;
    const sent = wallNow();
    writeSync(writer, Buffer.from([0xb0, 7, value]));
    const { got, at } = await app.next('got');
    rounds.push(wallNow() - sent);
    if (got !== value) throw new Error(`expected ${value}, got ${got}`);
    oneWay.push(at + 1 - sent);
    // A controller sends a message every few ms at most while a fader moves.
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
  const cpuMs = (name) => (((mainThreadTicks(processes[name]) - ticksBefore[name]) * 10) / MESSAGES).toFixed(3);
  console.log(`${MESSAGES} messages, one-way ms (upper bound): ${summary(oneWay)}`);
  console.log(`${MESSAGES} messages, round trip ms: ${summary(rounds)}`);
  console.log(`main-thread CPU ms per message (with the report and idle frames): web process ${cpuMs('web')}, host ${cpuMs('host')}`);
  app.child.kill();
  await app.exited;
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}
