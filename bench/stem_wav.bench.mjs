// The song's WAV for the tools: stemWavFor on a 4-minute stereo song at 44.1 kHz (the 32-bit float
// WAV and its SHA-1 through Web Crypto, taken of the encoder's own bytes) against encodeWav of the
// same channels alone, median of 7 each, taken alternately, in Node; prints the share the digest
// adds. Single runs scatter with the machine's load.
//   node bench/stem_wav.bench.mjs
import { encodeWav } from '../build/page/app/formats/wav.js';
import { stemWavFor, forgetStemWav } from '../build/page/app/stems/stem-wav.js';

const RATE = 44100;
const FRAMES = 4 * 60 * RATE;
const RUNS = 7;

const channels = [new Float32Array(FRAMES), new Float32Array(FRAMES)];
for (let i = 0; i < FRAMES; i++) {
  channels[0][i] = 0.4 * Math.sin(i * 0.031);
  channels[1][i] = 0.3 * Math.sin(i * 0.017);
}
const buffer = { numberOfChannels: 2, sampleRate: RATE, length: FRAMES, duration: FRAMES / RATE, getChannelData: (c) => channels[c] };
const song = { id: 'song', buffer };

const median = (times) => times.sort((a, b) => a - b)[times.length >> 1];
const encodeTimes = [];
const wavForTimes = [];
for (let run = 0; run < RUNS; run++) {
  let t = performance.now();
  encodeWav(channels, RATE, 32);
  encodeTimes.push(performance.now() - t);
  forgetStemWav();
  t = performance.now();
  const wav = await stemWavFor(song);
  wavForTimes.push(performance.now() - t);
  if (!/^[0-9a-f]{40}$/.test(wav.digest)) throw new Error('no digest');
}
const encode = median(encodeTimes);
const wavFor = median(wavForTimes);
console.log(`encodeWav ${encode.toFixed(0)} ms, stemWavFor ${wavFor.toFixed(0)} ms: the digest adds ${((wavFor / encode - 1) * 100).toFixed(0)} %`);
