// Reading what a take saved: the WAV the program wrote, and where the metronome's clicks in it
// fall against the timeline's beats.
import { readFileSync } from 'node:fs';

// The metronome's clicks peak at 0.19 or more.
const CLICK_LEVEL = 0.12;
const QUIET_S = 0.25;

// The left channel of a WAV of 24-bit samples.
export function readWav(path) {
  const bytes = readFileSync(path);
  const channels = bytes.readUInt16LE(22);
  const data = bytes.indexOf('data', 36) + 8;
  const frames = Math.floor((bytes.length - data) / (3 * channels));
  const left = new Float32Array(frames);
  for (let i = 0; i < frames; i++) left[i] = bytes.readIntLE(data + 3 * channels * i, 3) / 8388608;
  return { rate: bytes.readUInt32LE(24), bits: bytes.readUInt16LE(34), channels, left };
}

// Where the clicks of a take laid at `startSec` begin, as seconds off the nearest beat (`beatSec`
// long): the first loud sample after a quarter of a second below that level. The sink's
// monitor, remapped, repeats some of what was played a little later; those repeats fall inside
// the quiet stretch and are left out.
export function clicksOffBeat({ path, startSec }, beatSec) {
  const wav = readWav(path);
  const offsets = [];
  let quiet = 0;
  for (let i = 0; i < wav.left.length; i++) {
    if (Math.abs(wav.left[i]) > CLICK_LEVEL) {
      if (quiet > QUIET_S * wav.rate) {
        const t = startSec + i / wav.rate;
        offsets.push(t - Math.round(t / beatSec) * beatSec);
      }
      quiet = 0;
    } else quiet++;
  }
  return offsets;
}
