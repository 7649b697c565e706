// read_file through the bridge into the page: a 100 MB file read with DesktopFile.arrayBuffer()
// (the bridge's readFile, command read_file) in the running program under a display, median of 7,
// against Node's readFileSync of the same file (warm cache), median of 7, and their ratio.
// The bytes take the handoff: the custom-scheme response carries a one-time ticket, and the
// program's web-process extension (build/web-extensions) takes the bytes for it through a socket
// that a writer thread fills, reading them into an ArrayBuffer in large reads. Of the time, about
// 60 ms is the command itself, 20 to 40 ms the page's allocation and read of the buffer, and a few
// ms the ticket's round trip. Other builds on the machine can double a run's figure.
//   ./scripts/build && ./scripts/with-display node bench/read_file_bridge.bench.mjs
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchProgram, pageModuleScript } from '../tests/app/support/program.js';

const SIZE = 100 * 1000 * 1000;
const RUNS = 7;
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

const home = mkdtempSync(join(tmpdir(), 'sonavell-bench-'));
const file = join(home, 'song.wav');
const bytes = Buffer.alloc(SIZE);
for (let i = 0; i < SIZE; i += 4096) bytes[i] = i & 255;
writeFileSync(file, bytes);

const plain = [];
for (let i = 0; i < RUNS; i++) {
  const began = process.hrtime.bigint();
  readFileSync(file);
  plain.push(Number(process.hrtime.bigint() - began) / 1e6);
}

const probe = pageModuleScript(`
const { desktop, DesktopFile } = await import('/desktop.js');
const file = new DesktopFile(${JSON.stringify(file)}, 'song.wav', ${SIZE}, 0);
const times = [];
let size = 0;
for (let i = 0; i < ${RUNS}; i++) {
  const began = performance.now();
  size = (await file.arrayBuffer()).byteLength;
  times.push(performance.now() - began);
}
report({ bridge: { times, size } });`);

const run = launchProgram(home, [], probe);
try {
  const { bridge } = await run.next('bridge', 120000);
  if (bridge.size !== SIZE) throw new Error(`read ${bridge.size} bytes`);
  const page = median(bridge.times);
  const disk = median(plain);
  console.log(`plain read (Node readFileSync, warm cache): median ${disk.toFixed(1)} ms`);
  console.log(`read_file into the page (DesktopFile.arrayBuffer): median ${page.toFixed(1)} ms ` +
    `(${(SIZE / 1048576 / (page / 1000)).toFixed(0)} MiB/s), ${(page / disk).toFixed(1)} x the plain read`);
} finally {
  run.child.kill('SIGKILL');
  rmSync(home, { recursive: true, force: true });
}
