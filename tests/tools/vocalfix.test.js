import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { joined, readWav, rmsDb, runTool, seconds, seededNoise, tone, workFolder, writeWav } from './tool-runs.js';

// Two sung phrases on a faint noise floor, a breath between them, pops before both phrases and
// mouth clicks inside them.
function take() {
  const fade = seconds(0.02);
  const phrase = () => tone(1.0, () => 220, { amplitude: 0.3, harmonics: 5 })
    .map((v, i, all) => v * Math.min(1, i / fade, (all.length - i) / fade));
  const signal = joined(new Float32Array(seconds(0.4)), phrase(), new Float32Array(seconds(1.0)), phrase(),
    new Float32Array(seconds(0.4)));
  const floor = seededNoise(signal.length, 0.001, 3);
  for (let i = 0; i < signal.length; i++) signal[i] += floor[i];
  const breath = seededNoise(seconds(0.3), 0.03, 5);
  signal.set(breath.map((v, i) => v * Math.sin((Math.PI * i) / breath.length)), seconds(1.7));
  for (const at of [0.34, 2.34]) {
    for (let i = 0; i < seconds(0.04); i++) signal[seconds(at) + i] += 0.6 * Math.sin((Math.PI * i) / seconds(0.04));
  }
  const clicks = [0.6, 0.9, 1.2, 2.8];
  for (const at of clicks) signal[seconds(at)] += 0.6;
  return { signal, clicks };
}

function clean(t, signal, options) {
  const work = workFolder(t);
  const input = join(work, 'take.wav');
  const out = join(work, 'clean.wav');
  writeWav(input, [signal]);
  const run = runTool('vocalfix.py', ['--input', input, '--out', out, ...options]);
  assert.equal(run.status, 0, run.stderr);
  const [cleaned] = readWav(out);
  assert.equal(cleaned.length, signal.length);
  return { report: run.done, cleaned };
}

test('everything on: true counts, and each fault is gone', (t) => {
  const { signal, clicks } = take();
  const { report, cleaned } = clean(t, signal,
    ['--denoise', 'medium', '--room', 'off', '--breaths', '10', '--plosives', '--clicks']);
  assert.deepEqual(report, { denoise: 'medium', room: false, breaths_lowered: 1, plosives_fixed: 2, clicks_fixed: 4 });
  for (const at of clicks) {
    const i = seconds(at);
    assert.ok(Math.abs(cleaned[i] - (cleaned[i - 1] + cleaned[i + 1]) / 2) < 0.05, `click at ${at} s`);
  }
  const drop = (a, b) => rmsDb(signal, seconds(a), seconds(b)) - rmsDb(cleaned, seconds(a), seconds(b));
  assert.ok(Math.abs(drop(1.82, 1.88) - 10) < 1.5, `breath ${drop(1.82, 1.88)} dB`);
  assert.ok(drop(1.5, 1.6) > 17, `noise between phrases ${drop(1.5, 1.6)} dB`);
  assert.ok(drop(0.34, 0.38) > 10, `pop ${drop(0.34, 0.38)} dB`);
  for (const [a, b] of [[0.7, 0.85], [2.5, 2.75]]) {
    for (let i = seconds(a); i < seconds(b); i++) assert.ok(Math.abs(cleaned[i] - signal[i]) < 1e-6, `phrase sample ${i}`);
  }
});

test('what is left alone stays, and the room option shortens the tails', (t) => {
  const { signal } = take();
  const { report, cleaned } = clean(t, signal, ['--denoise', 'strong', '--room', 'light', '--breaths', '0']);
  assert.deepEqual(report, { denoise: 'strong', room: true, breaths_lowered: 0, plosives_fixed: 0, clicks_fixed: 0 });
  for (let i = seconds(1.82); i < seconds(1.88); i++) assert.ok(Math.abs(cleaned[i] - signal[i]) < 1e-6, 'breath kept');
  assert.ok(Math.abs(cleaned[seconds(0.6)] - signal[seconds(0.6)]) < 1e-6, 'click kept');

  const { cleaned: dried } = clean(t, signal, ['--denoise', 'off', '--room', 'strong', '--breaths', '0']);
  const tail = [seconds(1.55), seconds(1.68)];
  assert.ok(rmsDb(dried, ...tail) < rmsDb(signal, ...tail) - 8, 'the decay after a phrase is turned down');

  const { report: quiet, cleaned: untouched } = clean(t, signal, ['--denoise', 'off', '--breaths', '0']);
  assert.deepEqual(quiet, { denoise: '', room: false, breaths_lowered: 0, plosives_fixed: 0, clicks_fixed: 0 });
  assert.ok(untouched.every((v, i) => Math.abs(v - signal[i]) < 1e-6));
});
