// The WebAssembly build against the native one (build/tests/dsp_probe) on the same samples:
// tempos, first beats, beat paths and keys identical, stretches from the same positions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { DSP } from '../../../page/dsp.js';
import * as sig from '../support/beat-signals.js';

const PROBE = fileURLToPath(new URL('../../../build/tests/dsp_probe', import.meta.url));

function native(op, rate, channels, ...args) {
  const planar = Buffer.concat(channels.map((c) => Buffer.from(c.buffer, c.byteOffset, c.byteLength)));
  return execFileSync(PROBE, [op, String(rate), String(channels.length), ...args.map(String)],
    { input: planar, maxBuffer: 1 << 30 });
}

const signals = [
  ['clicks 123.45', [sig.clickTrack(123.45, 0.21, 20, 44100)], 44100],
  ['groove 140 stereo at 48 kHz', [sig.groove(140, 0.33, 20, 48000), sig.clickTrack(70, 0, 20, 48000)], 48000],
  ['drifting clicks', [sig.clickTrackAt(sig.beatTimes(0.3, 29, (t) => 118 + t / 5), 30, 44100)], 44100],
  ['E minor cadence', [sig.chords(sig.cadence(52, true), 1.5, 22050)], 22050],
];

for (const [name, channels, rate] of signals) {
  test(`${name}: tempo, beats and key match the native build`, () => {
    assert.deepEqual(DSP.analyzeTempo(channels, rate), JSON.parse(native('tempo', rate, channels)));
    assert.deepEqual(DSP.detectKey(channels, rate), JSON.parse(native('key', rate, channels)));
    assert.deepEqual(DSP.followBeats(channels, rate, 5.1, 0.49, 0.12),
      JSON.parse(native('beats', rate, channels, 5.1, 0.49, 0.12)));
  });
}

// Lengths around a frame (2048 samples), past the module's first piece and odd, in two
// different channels.
function stereoOf(length, rate) {
  const seconds = length / rate + 0.1;
  const left = sig.groove(131, 0.05, seconds, rate).subarray(0, length);
  const right = sig.chords([[57, 60, 64], [53, 57, 60]], seconds / 2, rate).subarray(0, length);
  return [left, right];
}

test('the stretch in pieces equals the native whole-buffer stretch sample for sample', () => {
  for (const [length, rate] of [[441, 44100], [2048, 44100], [65537, 44100], [150001, 48000]]) {
    const channels = stereoOf(length, rate);
    for (const stretchRate of [0.5, 0.9, 1.05, 1.25, 2, 1.00005]) {
      const ours = DSP.wsolaStretch(channels, stretchRate, rate);
      const bytes = native('stretch', rate, channels, stretchRate);
      const theirs = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
      const outputCount = theirs.length / channels.length;
      assert.equal(ours.length, channels.length);
      ours.forEach((channel, c) => assert.deepEqual(channel,
        theirs.slice(c * outputCount, (c + 1) * outputCount), `${length} at ${stretchRate}`));
    }
  }
});
