// Host-to-page MIDI delivery in the real program: bytes written to the test input arrive as
// `midimessage` events, which answer at once through the test report channel. The round trip
// from the write to the answer on the program's standard output bounds one delivery from above.
// Run under a display: ./scripts/with-display node bench/midi_delivery.bench.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, openSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchProgram } from '../tests/app/support/program.js';

const MESSAGES = 2000;
const PROBE = `
const report = (m) => window.webkit.messageHandlers.testReport.postMessage(JSON.stringify(m));
addEventListener('load', async () => {
  const access = await navigator.requestMIDIAccess();
  for (const input of access.inputs.values()) input.onmidimessage = (e) => report({ got: e.data[2], at: performance.timeOrigin + performance.now() });
  // The editor's start (its first frames on software GL) is over before the controller moves.
  for (let frames = 0; frames < 10; frames++) await new Promise((resolve) => requestAnimationFrame(resolve));
  report({ ready: true });
});`;

const home = mkdtempSync(join(tmpdir(), 'sonavell-midi-bench-'));
try {
  const fifo = join(home, 'midi-in');
  execFileSync('mkfifo', [fifo]);
  const app = launchProgram(home, [], PROBE, { SONAVELL_TEST_MIDI_INPUT: fifo });
  await app.next('ready');
  const writer = openSync(fifo, 'w');
  const rounds = [];
  const slowest = { ms: 0, index: -1, at: 0, outbound: 0 };
  const begun = performance.now();
  for (let i = 0; i < MESSAGES; i++) {
    const value = i % 128;
    const sent = performance.now();
    writeSync(writer, Buffer.from([0xb0, 7, value]));
    const { got, at } = await app.next('got');
    const round = performance.now() - sent;
    if (got !== value) throw new Error(`expected ${value}, got ${got}`);
    rounds.push(round);
    const outbound = at - (performance.timeOrigin + sent);
    if (round > slowest.ms) Object.assign(slowest, { ms: round, index: i, at: sent - begun, outbound });
    // A controller sends a message every few ms at most while a fader moves.
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
  const first = rounds[0].toFixed(3);
  rounds.sort((a, b) => a - b);
  const at = (q) => rounds[Math.min(rounds.length - 1, Math.floor(q * rounds.length))].toFixed(3);
  console.log(`${MESSAGES} messages, round trip ms: median ${at(0.5)}, p90 ${at(0.9)}, p99 ${at(0.99)}, max ${at(1)}, first ${first}`);
  // The two processes' clocks agree to about a millisecond: enough to place a long stall.
  console.log(`slowest round trip: message ${slowest.index}, ${slowest.ms.toFixed(1)} ms (about ${slowest.outbound.toFixed(0)} ms of it before the page's handler ran), sent ${(slowest.at / 1000).toFixed(2)} s into the run`);
  app.child.kill();
  await app.exited;
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}
