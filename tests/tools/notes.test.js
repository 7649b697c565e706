import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  cents, hzOf, joined, meanFrequency, readWav, runTool, seconds, seededNoise, tone, workFolder, writeWav,
} from './tool-runs.js';

// A4 for 0.6 s, a breath of silence, then C5 with vibrato for 0.6 s.
function melody() {
  const gap = seededNoise(seconds(0.3), 0.0005);
  return joined(tone(0.6, () => 440), gap, tone(0.6, (s) => hzOf(72 + 0.3 * Math.sin(2 * Math.PI * 5.5 * s))), gap);
}

function run(t, args) {
  const work = workFolder(t);
  const input = join(work, 'vocal.wav');
  const sung = melody();
  writeWav(input, [sung]);
  const out = join(work, 'edited.wav');
  const result = runTool('notes.py', ['--input', input, ...args.map((a) => (a === 'OUT' ? out : a))]);
  assert.equal(result.status, 0, result.stderr);
  return { sung, result, out };
}

test('analysis finds the pitch per frame and the notes inside the range', (t) => {
  const { sung, result } = run(t, ['--analyze', '--start', '0', '--end', '1.2']);
  const report = result.done;
  assert.equal(report.frame_ms, 10);
  assert.equal(report.pitch.length, Math.ceil(sung.length / 441));
  assert.equal(report.notes.length, 2);
  const [first, second] = report.notes;
  assert.ok(Math.abs(first.note - 69) < 0.03 && first.s <= 2 && Math.abs(first.e - 60) <= 2, JSON.stringify(first));
  assert.ok(Math.abs(second.note - 72) < 0.1 && Math.abs(second.s - 90) <= 2, JSON.stringify(second));
  assert.ok(report.pitch.slice(10, 50).every((m) => Math.abs(m - 69) < 0.03));
  assert.ok(report.pitch.slice(65, 85).every((m) => m === 0), 'nothing sung in the gap');
  assert.ok(report.pitch.slice(125).every((m) => m === 0), 'nothing analysed after --end');
});

test('edits shift exactly their frames and leave every other sample as it was', (t) => {
  const { sung, result, out } = run(t, ['--edits', '10:50:1.000,100:140:-0.500', '--start', '0', '--end', '1.8', '--out', 'OUT']);
  assert.deepEqual(result.done, { edited: 2 });
  const [edited] = readWav(out);
  assert.equal(edited.length, sung.length);
  assert.ok(Math.abs(cents(meanFrequency(edited, seconds(0.15), seconds(0.45)), hzOf(70))) < 3);
  for (const [a, b] of [[0, 4410], [22050, 44100], [61740, sung.length]]) {
    for (let i = a; i < b; i++) assert.equal(edited[i], sung[i], `sample ${i}`);
  }
  const shiftedVibrato = meanFrequency(edited, seconds(1.05), seconds(1.35));
  const sungVibrato = meanFrequency(sung, seconds(1.05), seconds(1.35));
  assert.ok(Math.abs(cents(shiftedVibrato, sungVibrato) + 50) < 5, `${cents(shiftedVibrato, sungVibrato)} cents`);
});

test('bad edits and a missing mode fail with ERROR lines', (t) => {
  const work = workFolder(t);
  const input = join(work, 'vocal.wav');
  writeWav(input, [tone(0.2, () => 440)]);
  const cases = [
    [['--edits', '10:5:1.000', '--out', join(work, 'o.wav')], 'the edit 10:5:1.000 covers no frames'],
    [['--edits', '10-20', '--out', join(work, 'o.wav')], 'an edit must read start:end:semitones, not 10-20'],
    [[], 'notes.py needs --analyze, or --edits with --out'],
  ];
  for (const [args, message] of cases) {
    const result = runTool('notes.py', ['--input', input, ...args]);
    assert.equal(result.status, 1);
    assert.equal(result.error, message);
  }
});
