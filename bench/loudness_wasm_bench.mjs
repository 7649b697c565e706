// Loudness and true peak of a 5-minute stereo mix: the module (as the page calls it, copies
// included) and the native build, each as a time ratio to libebur128, in one run.
// Run after ./scripts/build: node bench/loudness_wasm_bench.mjs
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

import { DSP } from '../build/page/dsp.js';
import { program } from '../tests/page/support/signals.js';

const root = fileURLToPath(new URL('..', import.meta.url));
const RATE = 44100;

function medianMs(run, repeats = 7) {
  run();
  const times = [];
  for (let i = 0; i < repeats; i++) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  return times.sort((a, b) => a - b)[Math.floor(repeats / 2)];
}

const native = Object.fromEntries(
  JSON.parse(execFileSync(`${root}/build/bench/loudness_bench`, ['--benchmark_format=json'], { encoding: 'utf8' }))
    .benchmarks.map((b) => [b.name, b.real_time]));

const mix = program(RATE, 2, 300, 1);
const wasm = {
  measureLufs: medianMs(() => DSP.measureLufs(mix, RATE)),
  truePeak: medianMs(() => DSP.truePeak(mix)),
};

const rows = [
  ['measureLufs', native.BM_MeasureLufs, wasm.measureLufs, native.BM_ReferenceLoudness],
  ['truePeak', native.BM_TruePeak, wasm.truePeak, native.BM_ReferenceTruePeak],
];
console.log('| function | libebur128 (ms) | native (ms) | native / libebur128 | WebAssembly (ms) | WebAssembly / libebur128 |');
console.log('|---|---|---|---|---|---|');
for (const [name, ours, module, reference] of rows) {
  console.log(`| ${name} | ${reference.toFixed(1)} | ${ours.toFixed(1)} | ${(ours / reference).toFixed(2)} | ` +
    `${module.toFixed(1)} | ${(module / reference).toFixed(2)} |`);
}
