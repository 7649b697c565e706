// Start-up paint: launches the program N times (7 unless given) on each of two roads, alternating:
// as built, and with WebKit's compositing off (WEBKIT_DISABLE_COMPOSITING_MODE=1). For each launch,
// the time from the spawn to the page's load event (reported by an injected script) and to the
// first painted frame: bench/first_frame.py reads the window's pixels (XGetImage) every 5 ms and
// counts the frame as painted once a 24 × 24 grid of sample points holds three colours or more (the
// blank window is one fill). A frame painted just before the load event gives a negative "frame
// after load". Prints medians with their extremes.
// The web view draws without GPU compositing when the machine has no hardware GL (no GPU render
// node, or Mesa's software rasterizer behind it); with a hardware driver it keeps WebKit's own
// choice. Under Xvfb there is no GPU, so "as built" takes the software road. The spread between
// runs (the machine's load) can be larger than the difference between the roads.
//   ./scripts/build && ./scripts/with-display node bench/startup_paint.bench.mjs [launches]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';
import { launchProgram } from '../tests/app/support/program.js';

const LAUNCHES = Number(process.argv[2] ?? 7);
const FIRST_FRAME = join(dirname(fileURLToPath(import.meta.url)), 'first_frame.py');
const PAGE = `
addEventListener('load', () => window.webkit.messageHandlers.testReport.postMessage('{"loaded":true}'));
`;
const ROADS = [
  { name: 'as built', env: {} },
  { name: 'compositing off', env: { WEBKIT_DISABLE_COMPOSITING_MODE: '1' } },
];

const ms = (from) => Number(process.hrtime.bigint() - from) / 1e6;

// One launch: milliseconds from the spawn to the load event and to the first painted frame.
async function launch(road) {
  const home = mkdtempSync(join(tmpdir(), 'sonavell-paint-'));
  const began = process.hrtime.bigint();
  const poller = spawn('/usr/bin/python3', [FIRST_FRAME, 'Sonavell', '30'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const painted = new Promise((resolve) => {
    createInterface({ input: poller.stdout }).on('line', () => resolve(ms(began)));
    poller.on('exit', () => resolve(NaN));
  });
  const run = launchProgram(home, [], PAGE, road.env);
  await run.next('loaded');
  const loaded = ms(began);
  const paint = await painted;
  run.child.kill('SIGKILL');
  await run.exited;
  poller.kill();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  return { loaded, paint };
}

const summary = (xs) => {
  const sorted = [...xs].sort((a, b) => a - b);
  return `median ${sorted[sorted.length >> 1].toFixed(0)} ms (${sorted[0].toFixed(0)} to ${sorted.at(-1).toFixed(0)})`;
};

const results = Object.fromEntries(ROADS.map((r) => [r.name, []]));
for (let i = 0; i < LAUNCHES; i++) {
  // Alternating, so that a change in the machine's load falls on both roads alike.
  for (const road of ROADS) results[road.name].push(await launch(road));
}
for (const road of ROADS) {
  const runs = results[road.name];
  console.log(`${road.name}: load event ${summary(runs.map((r) => r.loaded))}, ` +
    `first frame ${summary(runs.map((r) => r.paint))}, ` +
    `frame after load ${summary(runs.map((r) => r.paint - r.loaded))} over ${LAUNCHES}`);
}
const medianOf = (name) => {
  const xs = results[name].map((r) => r.paint).sort((a, b) => a - b);
  return xs[xs.length >> 1];
};
console.log(`first frame, as built / compositing off: ${(medianOf('as built') / medianOf('compositing off')).toFixed(2)}`);
