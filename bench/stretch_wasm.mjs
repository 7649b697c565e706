// WSOLA in WebAssembly (build/page/dsp.js under Node) against the native build on the same
// 4 minutes of stereo material; prints both times and their ratio per rate.
//   node bench/stretch_wasm.mjs   (after ./scripts/build)
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DSP } from '../build/page/dsp.js';
import * as sig from '../tests/page/beat-signals.js';

const RATE_HZ = 44100, SECONDS = 240, RATES = [0.9, 1.05, 1.25], RUNS = 3;

function fourMinuteStereo() {
  const left = sig.groove(124, 0.1, SECONDS, RATE_HZ);
  const right = sig.clickTrack(124, 0.1, SECONDS, RATE_HZ);
  const pad = sig.chords([[57, 60, 64], [53, 57, 60], [48, 52, 55], [55, 59, 62]], SECONDS / 4,
    RATE_HZ);
  for (let i = 0; i < right.length && i < pad.length; i++) right[i] += pad[i];
  return [left, right];
}

const channels = fourMinuteStereo();
const wasmSeconds = {};
for (const rate of RATES) {
  let best = Infinity;
  for (let run = 0; run < RUNS; run++) {
    const start = process.hrtime.bigint();
    DSP.wsolaStretch(channels, rate, RATE_HZ);
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
  }
  wasmSeconds[rate] = best;
}

const nativeBench = fileURLToPath(new URL('../build/bench/stretch_bench', import.meta.url));
const out = join(mkdtempSync(join(tmpdir(), 'stretch-bench-')), 'native.json');
execFileSync(nativeBench, ['--benchmark_filter=^wsola/', `--benchmark_out=${out}`,
  '--benchmark_out_format=json'], { stdio: 'ignore' });
const report = JSON.parse(readFileSync(out, 'utf8'));
const nativeSeconds = Object.fromEntries(report.benchmarks.map((b) =>
  [Number(b.run_name.split('/')[1]) / 100, b.real_time / 1e3]));

console.log('rate  native s  wasm s  wasm/native');
for (const rate of RATES)
  console.log(`${rate.toFixed(2)}  ${nativeSeconds[rate].toFixed(3)}   ${wasmSeconds[rate].toFixed(3)}  ${
    (wasmSeconds[rate] / nativeSeconds[rate]).toFixed(2)}`);
