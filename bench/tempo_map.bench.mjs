// Beat <-> second conversions through a tempo map of 100 changes, two in three of them ramps:
// 100,000 beatToSec and 100,000 secToBeat at spread-out beats, median of 15 runs. The segments are
// memoised: each conversion checks the tempo list against the copy the segments were built from (so
// an in-place edit is never missed) and binary-searches the segment. For comparison, beatToSec with
// the map rebuilt every call.
//   node bench/tempo_map.bench.mjs
import { state } from '../page/app/arrange/model.js';
import { beatToSec, secToBeat } from '../page/app/arrange/tempo-map.js';

const CONVERSIONS = 100_000;
const RUNS = 15;

state.bpm = 128;
state.tempos = Array.from({ length: 100 }, (_, i) => ({
  id: 'tm' + (i + 1), beat: (i + 1) * 8, bpm: 70 + ((i * 37) % 160), ramp: i % 3 !== 2,
}));
const lastBeat = 101 * 8;
const beats = Float64Array.from({ length: CONVERSIONS }, (_, i) => ((i * 7919) % CONVERSIONS) / CONVERSIONS * lastBeat);
const secs = beats.map(beatToSec);

function time(label, fn, inputs) {
  const runs = [];
  let sink = 0;
  for (let r = 0; r < RUNS; r++) {
    const t = process.hrtime.bigint();
    for (let i = 0; i < inputs.length; i++) sink += fn(inputs[i]);
    runs.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  runs.sort((a, b) => a - b);
  const median = runs[RUNS >> 1];
  console.log(`${label}: median ${median.toFixed(2)} ms for ${inputs.length} (${((median * 1e6) / inputs.length).toFixed(0)} ns each), best ${runs[0].toFixed(2)} ms${sink ? '' : ' '}`);
}

time('beatToSec', beatToSec, beats);
time('secToBeat', secToBeat, secs);
// For comparison: the map rebuilt for every conversion (the start tempo flips each call).
time('beatToSec, map rebuilt each call', (b) => { state.bpm = state.bpm === 128 ? 128.000001 : 128; return beatToSec(b); }, beats.subarray(0, 10_000));
