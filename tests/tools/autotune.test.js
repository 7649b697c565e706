import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  cents, hzOf, joined, meanFrequency, periodFrequencies, readWav, rmsDb, runTool, seconds, seededNoise, tone,
  workFolder, writeWav,
} from './tool-runs.js';

function tune(t, channels, options) {
  const work = workFolder(t);
  const input = join(work, 'in.wav');
  const out = join(work, 'tuned.wav');
  writeWav(input, channels);
  const run = runTool('autotune.py', ['--input', input, '--out', out, ...options]);
  assert.equal(run.status, 0, run.stderr);
  const tuned = readWav(out);
  assert.equal(tuned[0].length, channels[0].length);
  return tuned[0];
}

test('voiced frames land on the nearest note of the scale', async (t) => {
  const cases = [
    { sung: 450, key: 0, scale: 'major', note: 69 }, // A in C major
    { sung: 285, key: 0, scale: 'major', note: 62 }, // near C#, which C major lacks: D is nearer than C
    { sung: 285, key: 0, scale: 'chromatic', note: 61 },
    { sung: 285, key: 9, scale: 'minor', note: 62 }, // A minor: D
    { sung: 300, key: 2, scale: 'major', note: 62 }, // D major: D, not the D# just above
  ];
  for (const c of cases) {
    await t.test(`${c.sung} Hz in ${c.key} ${c.scale}`, (t) => {
      const sung = tone(0.8, () => c.sung);
      const out = tune(t, [sung], ['--key', String(c.key), '--scale', c.scale, '--speed', '0', '--smooth', '0']);
      const heard = meanFrequency(out, seconds(0.15), seconds(0.65));
      assert.ok(Math.abs(cents(heard, hzOf(c.note))) < 3, `${heard} Hz`);
    });
  }
});

test('the speed is a glide onto the note; unvoiced parts pass unchanged', (t) => {
  const gap = seededNoise(seconds(0.5), 0.0005);
  const sung = joined(tone(1.0, () => 450), gap, tone(1.0, () => 450));
  const out = tune(t, [sung], ['--key', '0', '--scale', 'chromatic', '--speed', '150', '--smooth', '0']);
  const early = meanFrequency(out, seconds(0.06), seconds(0.09));
  const late = meanFrequency(out, seconds(0.6), seconds(0.9));
  assert.ok(cents(early, 440) > 15, `still gliding at ${early} Hz`);
  assert.ok(Math.abs(cents(late, 440)) < 3, `arrived at ${late} Hz`);
  for (let i = seconds(1.15); i < seconds(1.35); i++) assert.ok(Math.abs(out[i] - sung[i]) < 1e-6, `sample ${i}`);
});

test('smoothing keeps a wide vibrato on one note instead of flipping between two', (t) => {
  const vibrato = (time) => 440 * 2 ** ((0.65 * Math.sin(2 * Math.PI * 5 * time)) / 12);
  const sung = tone(1.5, vibrato);
  const steady = tune(t, [sung], ['--key', '0', '--scale', 'chromatic', '--speed', '0', '--smooth', '100']);
  const periods = periodFrequencies(steady, seconds(0.4), seconds(1.1));
  assert.ok(periods.every((f) => Math.abs(cents(f, 440)) < 45), `widest ${Math.max(...periods.map((f) => Math.abs(cents(f, 440))))}`);
  const snapped = tune(t, [sung], ['--key', '0', '--scale', 'chromatic', '--speed', '0', '--smooth', '0']);
  const flipped = periodFrequencies(snapped, seconds(0.4), seconds(1.1));
  assert.ok(flipped.some((f) => Math.abs(cents(f, hzOf(70))) < 25), 'the frames past +50 cents go to A#');
});

test('polish evens out phrases and turns down harsh "s" sounds', (t) => {
  const hiss = seededNoise(seconds(0.3), 0.2, 7).map((v, i, all) => v - (all[i - 1] ?? 0));
  const quiet = tone(0.8, () => 220, { amplitude: 0.05, harmonics: 4 });
  const loud = tone(0.8, () => 220, { amplitude: 0.4, harmonics: 4 });
  const sung = joined(quiet, loud, hiss, tone(0.5, () => 220, { amplitude: 0.2, harmonics: 4 }));
  const plain = tune(t, [sung], ['--key', '0', '--scale', 'chromatic', '--speed', '0', '--smooth', '0']);
  const polished = tune(t, [sung], ['--key', '0', '--scale', 'chromatic', '--speed', '0', '--smooth', '0', '--polish']);
  const spread = (s) => rmsDb(s, seconds(1.0), seconds(1.5)) - rmsDb(s, seconds(0.2), seconds(0.7));
  assert.ok(spread(plain) > 17);
  assert.ok(spread(polished) < spread(plain) - 6, `${spread(polished)} dB apart`);
  const hissAt = [seconds(1.65), seconds(1.85)];
  assert.ok(rmsDb(polished, ...hissAt) < rmsDb(plain, ...hissAt) - 4);
});
