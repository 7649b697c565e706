import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { cents, checkReport, meanFrequency, readWav, runTool, seconds, tone, workFolder, writeWav } from './tool-runs.js';

test('the check reports a ready stand-in that keeps the timbre', () => {
  const report = checkReport('voice.py');
  assert.equal(report.ok, true);
  assert.match(report.note, /timbre stays/);
});

test('voice.py shifts the pitch by whole semitones and keeps the length', (t) => {
  const work = workFolder(t);
  const input = join(work, 'in.wav');
  const model = join(work, 'model.pth');
  writeFileSync(model, 'weights');
  const lead = tone(1.2, () => 220);
  writeWav(input, [lead, lead.map((v) => 0.5 * v)]);
  for (const pitch of [5, -12, 12, 0]) {
    const out = join(work, `out ${pitch}.wav`);
    const run = runTool('voice.py', ['--input', input, '--out', out, '--model', model, '--pitch', String(pitch),
      '--index-rate', '0.5', '--protect', '0.33']);
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.progress.at(-1), 1);
    const [left, right] = readWav(out);
    assert.equal(left.length, lead.length);
    const heard = meanFrequency(left, seconds(0.2), seconds(1.0));
    assert.ok(Math.abs(cents(heard, 220 * 2 ** (pitch / 12))) < 3, `${pitch}: ${heard} Hz`);
    assert.ok(Math.abs(cents(meanFrequency(right, seconds(0.2), seconds(1.0)), heard)) < 1);
  }
});

test('a missing or empty model fails with an ERROR line and writes nothing', (t) => {
  const work = workFolder(t);
  const input = join(work, 'in.wav');
  writeWav(input, [tone(0.3, () => 220)]);
  writeFileSync(join(work, 'empty.pth'), '');
  for (const model of ['missing.pth', 'empty.pth']) {
    const out = join(work, 'out.wav');
    const run = runTool('voice.py', ['--input', input, '--out', out, '--model', join(work, model), '--pitch', '3']);
    assert.equal(run.status, 1);
    assert.equal(run.error, `the voice model ${model} is missing or empty`);
    assert.equal(existsSync(out), false);
  }
});
