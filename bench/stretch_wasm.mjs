// WSOLA in WebAssembly (build/page/dsp.js under Node) against the native build (the wsola runs of
// build/bench/stretch_bench, started from here) on the same 4 minutes of stereo material
// (bench/stretch-material.mjs) at rates 0.90, 1.05 and 1.25; prints both times (WebAssembly: median
// of 5) and their ratio per rate.
// Given the page folder of another build (an earlier commit's build/page), it also times that
// build's module, the two taking turns in one run, and prints this one's time over it.
// The native times move by up to ±30 % with the machine's load; compare the ratios of one run.
//   node bench/stretch_wasm.mjs [OTHER_BUILD/page]   (after ./scripts/build)
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { DSP } from '../build/page/dsp.js';
import { nativeRuns } from './native-bench.mjs';
import { RATE_HZ, fourMinuteStereo } from './stretch-material.mjs';

const RATES = [0.9, 1.05, 1.25], RUNS = 5;

const other = process.argv[2] &&
  (await import(pathToFileURL(resolve(process.argv[2], 'dsp.js')).href)).DSP;
const modules = other ? [DSP, other] : [DSP];
const channels = fourMinuteStereo();
const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
const seconds = (module, rate) => {
  const start = process.hrtime.bigint();
  module.wsolaStretch(channels, rate, RATE_HZ);
  return Number(process.hrtime.bigint() - start) / 1e9;
};

const wasmSeconds = {}, otherSeconds = {};
for (const rate of RATES) {
  const times = modules.map(() => []);
  for (let run = 0; run < RUNS; run++)
    for (const [i, module] of modules.entries()) times[i].push(seconds(module, rate));
  wasmSeconds[rate] = median(times[0]);
  if (other) otherSeconds[rate] = median(times[1]);
}

const nativeSeconds = Object.fromEntries(nativeRuns('stretch_bench', '^wsola/').map((b) =>
  [Number(b.run_name.split('/')[1]) / 100, b.real_time / 1e3]));

console.log(`rate  native s  wasm s  wasm/native${other ? '  other wasm s  wasm/other' : ''}`);
for (const rate of RATES) {
  const row = [rate.toFixed(2), nativeSeconds[rate].toFixed(3), wasmSeconds[rate].toFixed(3),
    (wasmSeconds[rate] / nativeSeconds[rate]).toFixed(2)];
  if (other) row.push(otherSeconds[rate].toFixed(3), (wasmSeconds[rate] / otherSeconds[rate]).toFixed(3));
  console.log(row.join('  '));
}
