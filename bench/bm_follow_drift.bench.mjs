// The Beatmapper's Follow drift on a 20-minute drifting click track (stereo, 44.1 kHz, 120 BPM ±3 %
// over a 45 s period) against the beat follower alone (DSP.followBeats) on the same audio, timed
// alternately, median of 5. The dialog adds only the pick of one anchor per bar and the steady
// test, so the ratio should stay near 1.
//   ./scripts/build && node bench/bm_follow_drift.bench.mjs
import { DSP } from '../build/page/dsp.js';
import { followDrift } from '../build/page/app/beatmapper/beatmap-apply.js';
import { beatTimes, clickTrackAt } from '../tests/page/support/beat-signals.js';

const RATE = 44100;
const SECONDS = 20 * 60;
const RUNS = 5;

const played = beatTimes(0.5, SECONDS - 0.5, (t) => 120 * (1 + 0.03 * Math.sin((2 * Math.PI * t) / 45)));
const left = clickTrackAt(played, SECONDS, RATE);
const right = left.slice();
const buf = { numberOfChannels: 2, sampleRate: RATE, duration: SECONDS, getChannelData: (c) => (c ? right : left) };
const start = [{ t: played[0], beat: 0 }, { t: played[32], beat: 32 }];
const bm = { src: { id: 'clicks' }, buf, bpm: 120, anchors: start };
const period = (played[32] - played[0]) / 32;

const follower = [];
const dialog = [];
let message = '';
for (let i = 0; i < RUNS; i++) {
  let t0 = performance.now();
  DSP.followBeats([left, right], RATE, played[0], period);
  follower.push(performance.now() - t0);
  bm.anchors = start.map((a) => ({ ...a }));
  t0 = performance.now();
  message = followDrift(bm);
  dialog.push(performance.now() - t0);
}
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
console.log(message);
console.log('| beat follower alone ms | Follow drift ms | ratio |');
console.log('|---|---|---|');
console.log(`| ${median(follower).toFixed(0)} | ${median(dialog).toFixed(0)} | ${(median(dialog) / median(follower)).toFixed(3)} |`);
