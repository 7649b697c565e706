// First and later calls of three DSP functions, WebAssembly beside native. Each function runs in a
// fresh process, so the WebAssembly figures start from an uncompiled module: "load" is importing
// build/page/dsp.js (compile and instantiate), "first" the first call (run on the baseline code
// while the optimising tier compiles the hot functions), "later" the median of the next 5 calls.
// Native: build/bench/first_call_bench, the first call and the mean of the next 5 in a fresh
// process.
// stretch: the 4-minute stereo song (bench/stretch-material.mjs) at 1.05; tempo: analyzeTempo of
// the same song; loudness: measureLufs of a 5-minute stereo mix. Each call allocates its result, as
// the page's calls do.
//   ./scripts/build && node bench/cold_warm.mjs
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { nativeRuns } from './native-bench.mjs';
import { RATE_HZ, fourMinuteStereo } from './stretch-material.mjs';
import { program } from '../tests/page/support/signals.js';

const FUNCTIONS = ['stretch', 'tempo', 'loudness'];
const LATER_CALLS = 5;

async function measureInThisProcess(name) {
  const material = name === 'loudness' ? program(RATE_HZ, 2, 300, 1) : fourMinuteStereo();
  const began = performance.now();
  const { DSP } = await import('../build/page/dsp.js');
  const loadMs = performance.now() - began;
  const call = {
    stretch: () => DSP.wsolaStretch(material, 1.05, RATE_HZ),
    tempo: () => DSP.analyzeTempo(material, RATE_HZ),
    loudness: () => DSP.measureLufs(material, RATE_HZ),
  }[name];
  const timed = () => {
    const start = performance.now();
    call();
    return performance.now() - start;
  };
  const firstMs = timed();
  const later = Array.from({ length: LATER_CALLS }, timed).sort((a, b) => a - b);
  return { loadMs, firstMs, laterMs: later[LATER_CALLS >> 1] };
}

if (process.argv[2]) {
  console.log(JSON.stringify(await measureInThisProcess(process.argv[2])));
} else {
  console.log('| function | native first (ms) | native later (ms) | WebAssembly load (ms) | ' +
    'WebAssembly first (ms) | WebAssembly later (ms) | first / native | later / native |');
  console.log('|---|---|---|---|---|---|---|---|');
  for (const name of FUNCTIONS) {
    const wasm = JSON.parse(execFileSync(process.execPath, [fileURLToPath(import.meta.url), name],
      { encoding: 'utf8' }));
    const runs = nativeRuns('first_call_bench', `/${name}/`);
    const native = (kind) => runs.find((run) => run.name.startsWith(`${kind}/`)).real_time;
    const first = native('first_call'), later = native('later_calls');
    console.log(`| ${name} | ${first.toFixed(1)} | ${later.toFixed(1)} | ${wasm.loadMs.toFixed(1)} | ` +
      `${wasm.firstMs.toFixed(1)} | ${wasm.laterMs.toFixed(1)} | ${(wasm.firstMs / first).toFixed(2)} | ` +
      `${(wasm.laterMs / later).toFixed(2)} |`);
  }
}
