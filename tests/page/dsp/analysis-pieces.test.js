// The analysis given a piece at a time: the same tempo, first beat, beat path and key as from
// the whole audio, whatever the piece sizes, and module memory that does not grow with the
// audio's length.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DSP, wasm } from '../../../page/dsp.js';
import * as sig from '../support/beat-signals.js';

const BOTH = DSP.ANALYSIS_BEATS | DSP.ANALYSIS_KEY;

// Pieces that never line up with the envelope's hop, the decimation or the module's own room.
const PIECES = [1, 220, 221, 4099, 65537, 100003];

function inPieces(channels, rate, sizes) {
  const frameCount = channels[0].length;
  const analysis = DSP.openAnalysis(channels.length, frameCount, rate, BOTH);
  try {
    for (let at = 0, i = 0; at < frameCount; i++) {
      const end = Math.min(frameCount, at + sizes[i % sizes.length]);
      analysis.push(channels.map((channel) => channel.subarray(at, end)));
      at = end;
    }
    return { tempo: analysis.tempo(), key: analysis.key(), path: analysis.followBeats(5.1, 0.49) };
  } finally {
    analysis.close();
  }
}

// First, while the module's memory is still small: ten minutes of stereo (212 MB as floats).
test('a long file is measured without its copy in module memory', () => {
  const rate = 44100;
  const seconds = 600;
  const left = sig.groove(118, 0.2, seconds, rate);
  const right = left.map((v) => -0.5 * v);
  const before = wasm.exports.memory.buffer.byteLength;
  const tempo = DSP.analyzeTempo([left, right], rate);
  DSP.detectKey([left, right], rate);
  assert.ok(Math.abs(tempo.bpm - 118) < 0.05, `tempo ${tempo.bpm}`);
  const grown = wasm.exports.memory.buffer.byteLength - before;
  assert.ok(grown < 64 * 2 ** 20, `module memory grew by ${grown} bytes for ${left.byteLength * 2}`);
});

test('pieces of any size give the whole-buffer results', () => {
  const rate = 44100;
  const beats = sig.groove(123.4, 0.17, 40, rate);
  const harmony = sig.chords(Array(7).fill(sig.cadence(57, true)).flat(), 1.5, rate);
  const frames = Math.min(beats.length, harmony.length);
  const left = beats.subarray(0, frames).map((v, i) => v + harmony[i]);
  const right = beats.subarray(0, frames).map((v, i) => v - 0.3 * harmony[i]);
  const channels = [left, right];
  const whole = {
    tempo: DSP.analyzeTempo(channels, rate),
    key: DSP.detectKey(channels, rate),
    path: DSP.followBeats(channels, rate, 5.1, 0.49),
  };
  assert.ok(whole.tempo && whole.key && whole.path.times.length > 10, JSON.stringify(whole.tempo));
  assert.deepEqual(inPieces(channels, rate, PIECES), whole);
  assert.deepEqual(inPieces(channels, rate, [frames]), whole);
});

test('audio shorter than the declared length is measured as far as it came', () => {
  const rate = 48000;
  const audio = sig.clickTrack(100, 0.1, 12, rate);
  const analysis = DSP.openAnalysis(1, audio.length * 2, rate, DSP.ANALYSIS_BEATS);
  analysis.push([audio]);
  const tempo = analysis.tempo();
  analysis.close();
  assert.deepEqual(tempo, DSP.analyzeTempo([audio], rate));
});
