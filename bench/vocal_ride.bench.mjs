// The vocal rider on 10 minutes of a stereo vocal at 44.1 kHz: phrases of 4.5 s with a level
// swinging over 24 dB, 1.5 s gaps, a gliding tone. Timed: ridePoints (window levels, corrections,
// smoothing, points and their Ramer–Douglas–Peucker simplification) with range ±6 dB, median and
// best of 7 runs, and the number of points. The work is one pass over the samples; the time follows
// the machine's load.
//   node bench/vocal_ride.bench.mjs
import { ridePoints } from '../page/app/voice/vocal-ride.js';

const RATE = 44100;
const SECONDS = 600;
const frames = RATE * SECONDS;
const channels = [new Float32Array(frames), new Float32Array(frames)];
let phase = 0;
for (let i = 0; i < frames; i++) {
  const t = i / RATE;
  const phrase = t % 6 < 4.5 ? 10 ** ((-20 + 12 * Math.sin(t * 0.7)) / 20) : 0.001;
  phase += (2 * Math.PI * (200 + 30 * Math.sin(t * 3))) / RATE;
  channels[0][i] = phrase * Math.sin(phase);
  channels[1][i] = 0.8 * channels[0][i];
}
const buffer = { sampleRate: RATE, numberOfChannels: 2, length: frames, getChannelData: (c) => channels[c] };

const times = [];
let points = 0;
for (let run = 0; run < 7; run++) {
  const start = performance.now();
  points = ridePoints(buffer, 0, SECONDS, 6).length;
  times.push(performance.now() - start);
}
times.sort((a, b) => a - b);
console.log(`vocalRide points for ${SECONDS / 60} minutes: median ${times[3].toFixed(1)} ms, best ${times[0].toFixed(1)} ms, ${points} points`);
