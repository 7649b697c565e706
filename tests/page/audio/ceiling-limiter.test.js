// The master limiter's own code, run as playback's worklet runs it (128-frame blocks, output
// behind by its latency) and as an offline render runs it (in place, latency taken out).
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { CeilingLimiter } from '../../../page/app/audio/ceiling-limiter.js';
import { masterStage } from '../../../page/app/export/master-stage.js';
import { program, sine } from '../support/signals.js';

const RATE = 44100;
const QUANTUM = 128;

// The limiter as the worklet runs it, with its latency cut off the front of the output.
function live(channels) {
  const limiter = new CeilingLimiter(RATE, 2);
  const frames = channels[0].length;
  const out = [new Float32Array(frames + limiter.latency + QUANTUM), new Float32Array(frames + limiter.latency + QUANTUM)];
  for (let at = 0; at < frames + limiter.latency; at += QUANTUM) {
    const block = channels.map((c) => {
      const piece = new Float32Array(QUANTUM);
      piece.set(c.subarray(at, at + QUANTUM));
      return piece;
    });
    const output = [out[0].subarray(at, at + QUANTUM), out[1].subarray(at, at + QUANTUM)];
    for (let i = 0; i < QUANTUM; i++) limiter.step(block, i, output, i);
  }
  return out.map((c) => c.subarray(limiter.latency, limiter.latency + frames));
}

async function offline(channels, { volume = 1, limiter = true } = {}) {
  const copies = channels.map((c) => c.slice());
  const buffer = { numberOfChannels: 2, length: copies[0].length, sampleRate: RATE, getChannelData: (c) => copies[c] };
  await masterStage(buffer, { volume, limiter });
  return copies;
}

const peakOf = (channels) => Math.max(...channels.map((c) => c.reduce((m, x) => Math.max(m, Math.abs(x)), 0)));

test('a mix that stays below the ceiling comes out sample for sample as it went in', async () => {
  // up to 0.97: above where a compressor in front of the ceiling would already act
  const mix = sine(RATE, 2, 440, 20 * Math.log10(0.97), 3);
  assert.deepEqual(live(mix), mix);
  assert.deepEqual(await offline(mix), mix);
});

test('no sample passes the ceiling, the gain moves without jumps, and it recovers', async () => {
  const mix = program(RATE, 2, 6, 17, 6);
  // a full-scale step into a loud burst, then quiet
  for (const channel of mix) {
    for (let i = 2 * RATE; i < 3 * RATE; i++) channel[i] = 1.8 * Math.sin((2 * Math.PI * 220 * i) / RATE);
    for (let i = 3 * RATE; i < channel.length; i++) channel[i] *= 0.1;
  }
  const limited = await offline(mix);
  assert.ok(peakOf(limited) <= 0.98 + 1e-6, `peak ${peakOf(limited)}`);
  // The gain, where the input is large enough to read it: no step of more than 1 % a frame.
  let largestStep = 0;
  let previous = null;
  for (let i = 0; i < mix[0].length; i++) {
    if (Math.abs(mix[0][i]) < 0.05) continue;
    const gain = limited[0][i] / mix[0][i];
    if (previous !== null && previous.at === i - 1) largestStep = Math.max(largestStep, Math.abs(gain - previous.gain));
    previous = { at: i, gain };
  }
  assert.ok(largestStep < 0.01, `gain step ${largestStep}`);
  // One second after the burst the gain is back at unity.
  const later = 4 * RATE;
  for (let i = later; i < later + 1000; i++) assert.ok(Math.abs(limited[0][i] - mix[0][i]) <= 1e-3 * Math.abs(mix[0][i]) + 1e-7);
});

test('playback and an offline render limit to the same samples', async () => {
  const mix = program(RATE, 2, 4, 5, 20);
  const heard = live(mix);
  const rendered = await offline(mix);
  assert.ok(peakOf(mix) > 1.5, 'the mix goes well over the ceiling');
  assert.deepEqual(rendered, heard);
});

test('after a peak the gain comes back over the release, not at once', async () => {
  // a steady tone at half scale, and one millisecond at twice the ceiling's level on top
  const mix = sine(RATE, 2, 110, 20 * Math.log10(0.5), 1);
  const peakAt = Math.round(0.2 * RATE);
  for (const channel of mix) for (let i = peakAt; i < peakAt + 44; i++) channel[i] = 1.96;
  const limited = await offline(mix);
  const reduced = 0.98 / 1.96;
  // The release's law: the gain closes the rest of its way to 1 by 1 - exp(-t / 0.12 s).
  const gainAfter = (seconds) => {
    let sum = 0;
    let count = 0;
    for (let i = peakAt + 44 + Math.round(seconds * RATE); count < 200; i++) {
      if (Math.abs(mix[0][i]) < 0.25) continue;
      sum += limited[0][i] / mix[0][i];
      count++;
    }
    return sum / count;
  };
  for (const seconds of [0.01, 0.05, 0.12, 0.3]) {
    const expected = 1 - (1 - reduced) * Math.exp(-seconds / 0.12);
    assert.ok(Math.abs(gainAfter(seconds) - expected) < 0.03, `${seconds} s after: gain ${gainAfter(seconds)}, the release gives ${expected}`);
  }
});

test('the master fader scales the mix below 0 dB as above, before the limiter', async () => {
  const mix = sine(RATE, 2, 440, 20 * Math.log10(0.5), 0.5);
  const cases = [
    // fader, limiter, peak that comes out
    [0.5, false, 0.25],
    [0.5, true, 0.25],
    [0, false, 0],
    [1, false, 0.5],
    [1.5, false, 0.75],
    [2, false, 1],
    [4, true, 0.98],
  ];
  for (const [volume, limiter, peak] of cases) {
    const out = await offline(mix, { volume, limiter });
    assert.ok(Math.abs(peakOf(out) - peak) < 1e-4, `fader ${volume}, limiter ${limiter}: peak ${peakOf(out)}, not ${peak}`);
  }
});
