// Waveform peaks: bin count and boundaries at 200 bins per second, across channels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { computePeaks } from '../../../page/app/library/peaks.js';
import { peakBuilder } from '../../../page/audio-measures.js';
import { createBuffer } from '../support/audio-files.js';

function bufferWith(frames, rate, spikes) {
  const buffer = createBuffer(2, frames, rate);
  for (const [channel, at, value] of spikes) buffer.getChannelData(channel)[at] = value;
  return buffer;
}

test('one second at 44100 Hz gives 200 bins of 220.5 samples, bounded by floor', () => {
  // Bin 1 spans samples 220 to 440; sample 441 is the first of bin 2.
  const buffer = bufferWith(44100, 44100, [[0, 219, 0.1], [1, 220, -0.9], [0, 440, 0.3], [1, 441, 0.2], [0, 44099, -0.4]]);
  const peaks = computePeaks(buffer);
  assert.ok(peaks instanceof Float32Array);
  assert.equal(peaks.length, 200);
  assert.deepEqual(Array.from(peaks.subarray(0, 4)), [0.1, 0.9, 0.2, 0].map(Math.fround));
  assert.equal(peaks[199], Math.fround(0.4));
});

test('the largest magnitude of any channel wins', () => {
  const peaks = computePeaks(bufferWith(480, 48000, [[0, 10, 0.5], [1, 11, -0.7], [1, 300, 0.25], [0, 301, -0.2]]));
  assert.deepEqual(Array.from(peaks), [0.7, 0.25].map(Math.fround));
});

test('a last partial bin is cut at the end of the buffer, and no audio gives no bins', () => {
  const peaks = computePeaks(bufferWith(44145, 44100, [[0, 44144, 1]]));
  assert.equal(peaks.length, 201);
  assert.equal(peaks[200], 1);
  assert.equal(computePeaks(createBuffer(1, 0, 44100)).length, 0);
});

test('peaks built from pieces in any order equal those of the whole buffer', () => {
  const buffer = createBuffer(2, 48000 * 3 + 77, 48000);
  for (let c = 0; c < 2; c++) {
    const data = buffer.getChannelData(c);
    for (let i = 0; i < data.length; i++) data[i] = Math.sin(i * (0.0013 + c * 0.0007)) * ((i * 7919) % 101) / 101;
  }
  const whole = computePeaks(buffer);
  const starts = [0, 1, 239, 240, 241, 5000, 70001, 100000, 143000, buffer.length];
  const builder = peakBuilder(buffer.length, buffer.sampleRate, 200);
  const pieces = starts.slice(0, -1).map((start, i) => [start, starts[i + 1]]).reverse();
  for (const [start, end] of pieces) {
    builder.add([0, 1].map((c) => buffer.getChannelData(c).subarray(start, end)), start);
  }
  assert.deepEqual(builder.peaks, whole);
});
