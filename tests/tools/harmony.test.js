import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { cents, hzOf, joined, meanFrequency, readWav, runTool, seconds, tone, workFolder, writeWav } from './tool-runs.js';

function harmonise(t, voices, { key = 0, scale = 'major', looseness = 0, sung = tone(1.0, () => 440) } = {}) {
  const work = workFolder(t);
  const input = join(work, 'lead.wav');
  writeWav(input, [sung, sung]);
  const run = runTool('harmony.py', ['--input', input, '--outdir', join(work, 'Harmonies'), '--name', 'Lead',
    '--key', String(key), '--scale', scale, '--voices', voices, '--looseness', String(looseness)]);
  assert.equal(run.status, 0, run.stderr);
  return { work, sung, files: run.done.files };
}

const heardIn = (file) => meanFrequency(readWav(file.path)[0], seconds(0.2), seconds(0.8));

test('harmonies step along the key from the sung note, one file per voice in the order asked', (t) => {
  const { work, sung, files } = harmonise(t, '8down,3up,5up,6up,8up,3down,4down');
  assert.deepEqual(files.map((f) => [f.voice, f.label]), [
    ['8down', 'Octave below'], ['3up', '3rd above'], ['5up', '5th above'], ['6up', '6th above'],
    ['8up', 'Octave above'], ['3down', '3rd below'], ['4down', '4th below'],
  ]);
  // A sung in C major: C5, E5, F5, A5 above; F4, E4 and A3 below.
  const wanted = { '3up': 72, '5up': 76, '6up': 77, '8up': 81, '3down': 65, '4down': 64, '8down': 57 };
  for (const file of files) {
    assert.equal(file.path, join(work, 'Harmonies', `Lead - ${file.label}.wav`));
    const channels = readWav(file.path);
    assert.equal(channels.length, 2);
    assert.equal(channels[0].length, sung.length);
    assert.ok(Math.abs(cents(heardIn(file), hzOf(wanted[file.voice]))) < 3, `${file.voice}: ${heardIn(file)} Hz`);
  }
});

test('keys, minor scales and fixed intervals', async (t) => {
  const cases = [
    { voices: '3up', key: 9, scale: 'minor', note: 72 }, // A minor: C above A
    { voices: '3up', key: 5, scale: 'major', note: 72 }, // F major: C above A
    { voices: '3up', key: 2, scale: 'major', note: 73 }, // D major: C# above A
    { voices: '3down', key: 7, scale: 'major', note: 66 }, // G major: F# below A
    { voices: '3up', key: 0, scale: 'chromatic', note: 73 },
    { voices: '3down', key: 0, scale: 'chromatic', note: 66 },
    { voices: '4down', key: 0, scale: 'chromatic', note: 64 },
    { voices: '6up', key: 0, scale: 'chromatic', note: 78 },
  ];
  for (const c of cases) {
    await t.test(`${c.voices} in ${c.key} ${c.scale}`, (t) => {
      const { files } = harmonise(t, c.voices, c);
      assert.ok(Math.abs(cents(heardIn(files[0]), hzOf(c.note))) < 3);
    });
  }
});

// Milliseconds from the lead's onset at 0.3 s to the first clearly heard sample.
function onsetMs(channel) {
  return (channel.findIndex((v) => Math.abs(v) > 0.05) - seconds(0.3)) / 44.1;
}

test('doubles sit a few cents and milliseconds apart, more with looseness', (t) => {
  const sung = joined(new Float32Array(seconds(0.3)), tone(0.9, () => 440));
  const spread = (looseness) => {
    const { files } = harmonise(t, 'dblL,dblR', { looseness, sung });
    const [left, right] = files.map((f) => readWav(f.path)[0]);
    const at = [seconds(0.5), seconds(1.1)];
    return { apart: cents(meanFrequency(right, ...at), meanFrequency(left, ...at)), onsets: [onsetMs(left), onsetMs(right)] };
  };
  const tight = spread(0);
  const loose = spread(100);
  assert.ok(tight.apart > 4 && tight.apart < 10, `${tight.apart} cents`);
  assert.ok(loose.apart > tight.apart + 10, `${loose.apart} cents`);
  assert.ok(tight.onsets[1] > tight.onsets[0] + 1, `${tight.onsets}`);
  // The lag grows by 18 ms on the left and 25 ms on the right from exact to loose.
  assert.ok(Math.abs(loose.onsets[0] - tight.onsets[0] - 18) < 3, `${loose.onsets} after ${tight.onsets}`);
  assert.ok(Math.abs(loose.onsets[1] - tight.onsets[1] - 25.2) < 3, `${loose.onsets} after ${tight.onsets}`);
});

test('unknown voices and an empty list fail with an ERROR line', (t) => {
  const work = workFolder(t);
  const input = join(work, 'lead.wav');
  writeWav(input, [tone(0.2, () => 440)]);
  for (const [voices, message] of [['3up,9up', 'unknown voice 9up'], ['', 'no voices were asked for']]) {
    const run = runTool('harmony.py', ['--input', input, '--outdir', work, '--voices', voices]);
    assert.equal(run.status, 1);
    assert.equal(run.error, message);
  }
});
