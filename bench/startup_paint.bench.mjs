// Start-up on the machine's GL as two figures, the page's load event and the first painted
// frame (a pixel read of the window), each against the same launch with WebKit's compositing
// off; run under a display:
//   ./scripts/with-display node bench/startup_paint.bench.mjs [launches]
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
