// A 30-minute stereo song at 44.1 kHz (the 4-minute material of bench/stretch-material.mjs
// repeated) stretched at 1.05 by WebAssembly in the worker road: the main thread moves the song to
// the stretch worker (build/page/stretch-worker.js under Node's worker threads), which answers with
// the stretched copy, moved back, as the page does.
// Prints the process's peak resident memory (process.resourceUsage().maxRSS: main thread, worker
// and its module together) against the bytes of input plus output, and the time against one native
// stretch of the same song (build/bench/stretch_bench, wsola_30_minutes, which allocates and
// zero-fills its result as std::vector does).
//   ./scripts/build && node --expose-gc bench/long_stretch.mjs
import { once } from 'node:events';
import { Worker } from 'node:worker_threads';
import { nativeRuns } from './native-bench.mjs';
import { RATE_HZ, repeatedStereo } from './stretch-material.mjs';

const SECONDS = 30 * 60, RATE = 1.05;
const MIB = 1024 * 1024;

// The worker script addresses `self` as a browser worker does.
const BOOT = `
const { parentPort, workerData } = require('node:worker_threads');
globalThis.self = { postMessage: (message, transfer) => parentPort.postMessage(message, transfer) };
parentPort.on('message', (data) => self.onmessage({ data }));
import(workerData.dsp).then(() => import(workerData.worker)).then(() => parentPort.postMessage('ready'));
`;

const startRss = process.memoryUsage().rss;
const input = repeatedStereo(SECONDS);
globalThis.gc?.(); // the 4-minute material the song was built from
const inputBytes = input.reduce((sum, channel) => sum + channel.byteLength, 0);

const worker = new Worker(BOOT, { eval: true, workerData: {
  dsp: new URL('../build/page/dsp.js', import.meta.url).href,
  worker: new URL('../build/page/stretch-worker.js', import.meta.url).href,
} });
await once(worker, 'message');
const began = performance.now();
worker.postMessage({ id: 1, channels: input, rate: RATE, sampleRate: RATE_HZ },
  input.map((channel) => channel.buffer));
const [reply] = await once(worker, 'message');
const wasmMs = performance.now() - began;
if (reply.error) throw new Error(reply.error);
const outputBytes = reply.channels.reduce((sum, channel) => sum + channel.byteLength, 0);
const peakRss = process.resourceUsage().maxRSS * 1024;
await worker.terminate();

const nativeMs = nativeRuns('stretch_bench', '^wsola_30_minutes/')[0].real_time;
console.log(`input ${(inputBytes / MIB).toFixed(0)} MiB + output ${(outputBytes / MIB).toFixed(0)} MiB` +
  ` = ${((inputBytes + outputBytes) / MIB).toFixed(0)} MiB`);
console.log(`peak RSS ${(peakRss / MIB).toFixed(0)} MiB (${(startRss / MIB).toFixed(0)} MiB at start): ` +
  `${(peakRss / (inputBytes + outputBytes)).toFixed(3)} × input + output`);
console.log(`time: WebAssembly in the worker ${(wasmMs / 1000).toFixed(2)} s, native ` +
  `${(nativeMs / 1000).toFixed(2)} s: ${(wasmMs / nativeMs).toFixed(2)} ×`);
