import { test } from 'node:test';
import assert from 'node:assert/strict';

import { DSP, wasm } from '../../../page/dsp.js';
import { fromDb, program } from '../support/signals.js';

// Stereo 1 kHz sine steps of [level dBFS, seconds] at 48 kHz, optionally with a phase and a
// frequency of its own.
function steps(levels, { frequency = 1000, phase = 0, rate = 48000, channels = 2 } = {}) {
  const frames = levels.reduce((sum, [, seconds]) => sum + Math.round(seconds * rate), 0);
  const x = new Float32Array(frames);
  let i = 0;
  for (const [db, seconds] of levels) {
    const end = i + Math.round(seconds * rate);
    for (; i < end; i++) x[i] = fromDb(db) * Math.sin((2 * Math.PI * frequency * i) / rate + phase);
  }
  return Array.from({ length: channels }, () => x.slice());
}

// The native suite compares the same code with the reference meter; here the module build must
// land on the nominal values (the level steps within the EBU tolerance of 0.1 LU: their exact
// value lies 0.02 LU above the nominal one).
test('the module measures the reference loudness cases', () => {
  const cases = [
    ['steady -23', steps([[-23, 20]]), -23, 0.02],
    ['steady -33', steps([[-33, 20]]), -33, 0.02],
    ['relative gate', steps([[-36, 10], [-23, 60], [-36, 10]]), -23, 0.02],
    ['absolute gate', steps([[-72, 10], [-36, 10], [-23, 60], [-36, 10], [-72, 10]]), -23, 0.02],
    ['level steps', steps([[-26, 20], [-20, 20.1], [-26, 20]]), -23, 0.1],
    ['full scale on one channel', [steps([[0, 5]], { channels: 1 })[0], new Float32Array(240000)], -3, 0.02],
  ];
  for (const [name, channels, expected, tolerance] of cases) {
    const lufs = DSP.measureLufs(channels, 48000);
    assert.ok(Math.abs(lufs - expected) < tolerance, `${name}: ${lufs}`);
  }
  assert.equal(DSP.measureLufs(steps([[-10, 0.35]]), 48000), -Infinity);
  assert.equal(DSP.measureLufs([new Float32Array(48000)], 48000), -Infinity);
});

test('the module finds true peaks between samples', () => {
  const cases = [
    ['quarter rate, 45 degrees', steps([[-6.02, 1]], { frequency: 12000, phase: Math.PI / 4 }), -6.02],
    ['sixth rate, 60 degrees', steps([[-6.02, 1]], { frequency: 8000, phase: Math.PI / 3 }), -6.02],
    ['over full scale', steps([[3.01, 1]], { frequency: 12000, phase: Math.PI / 4 }), 3.01],
  ];
  for (const [name, channels, expected] of cases) {
    const db = 20 * Math.log10(DSP.truePeak(channels));
    assert.ok(db <= expected + 0.2 && db >= expected - 0.4, `${name}: ${db}`);
  }
});

test('the module leaves measured channels alone and works on them in place where asked', () => {
  const channels = program(44100, 2, 3, 31, 14);
  const copy = channels.map((c) => c.slice());
  DSP.measureLufs(channels, 44100);
  DSP.truePeak(channels);
  assert.deepEqual(channels, copy);

  const reduction = DSP.limitTo(channels, 44100, 0.5);
  assert.ok(reduction > 0);
  assert.ok(DSP.truePeak(channels) <= 0.51);

  const filtered = new Float32Array(copy[0].length);
  DSP.biquadRun(copy[0], DSP.biquadCoefs('hp', 1000, 44100), filtered);
  assert.notDeepEqual(filtered, copy[0]);
  assert.throws(() => DSP.biquadCoefs('notch', 1000, 44100), /Unknown filter type notch/);
});

// The page's functions go through module memory a piece at a time; the whole-buffer functions of
// the module, checked against reference meters natively, take all of it at once. Both must agree
// to the bit on material of several pieces with full-scale clicks where the pieces meet.
test('pieces through module memory give the whole-buffer results', () => {
  const rate = 44100;
  const channels = program(rate, 2, 7.5, 41, 6);
  for (const channel of channels) for (let at = 65536; at < channel.length; at += 65536) channel.fill(1.2, at - 3, at + 2);
  const whole = (use) => wasm.withBuffer(Float32Array.from([...channels[0], ...channels[1]]), (pointer) => use(pointer));
  const frames = channels[0].length;
  const scratch = wasm.allocate(8, 'a result');
  // A whole-buffer measurement that must succeed, read from the scratch double.
  const measured = (status) => (assert.equal(status, 0), new Float64Array(wasm.exports.memory.buffer, scratch, 1)[0]);
  const wholeLufs = whole((p) => measured(wasm.exports.dsp_measure_lufs(p, 2, frames, rate, scratch)));
  assert.equal(DSP.measureLufs(channels, rate), wholeLufs);
  assert.equal(DSP.truePeak(channels), whole((p) => measured(wasm.exports.dsp_true_peak(p, 2, frames, scratch))));

  const limitedWhole = whole((p) => {
    assert.equal(wasm.exports.dsp_limit_to(p, 2, frames, rate, 0.7, scratch), 0);
    return { reduction: new Float64Array(wasm.exports.memory.buffer, scratch, 1)[0], samples: new Float32Array(wasm.exports.memory.buffer, p, 2 * frames).slice() };
  });
  wasm.exports.dsp_free(scratch);
  const limited = channels.map((c) => c.slice());
  assert.equal(DSP.limitTo(limited, rate, 0.7), limitedWhole.reduction);
  assert.deepEqual(limited[0], limitedWhole.samples.subarray(0, frames));
  assert.deepEqual(limited[1], limitedWhole.samples.subarray(frames));
});
