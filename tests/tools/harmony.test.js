import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { cents, hzOf, meanFrequency, readWav, runTool, seconds, seededNoise, tone, workFolder, writeWav } from './tool-runs.js';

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

// Where the double's waveform lines up best with the lead's, in samples.
function lag(lead, double) {
  let best = 0;
  let bestScore = -Infinity;
  for (let shift = 0; shift < seconds(0.05); shift++) {
    let score = 0;
    for (let i = seconds(0.3); i < seconds(0.32); i++) score += lead[i] * double[i + shift];
    if (score > bestScore) [best, bestScore] = [shift, score];
  }
  return best;
}

test('doubles sit a few cents and milliseconds apart, more with looseness', (t) => {
  const hiss = seededNoise(seconds(1.0), 0.2);
  const sung = tone(1.0, () => 440).map((v, i) => v + hiss[i]);  // gives the lag one clear peak
  const spread = (looseness) => {
    const { files } = harmonise(t, 'dblL,dblR', { looseness, sung: tone(1.0, () => 440) });
    const apart = cents(heardIn(files[1]), heardIn(files[0]));
    const { files: timed } = harmonise(t, 'dblL,dblR', { looseness, sung });
    const lags = timed.map((f) => lag(sung, readWav(f.path)[0]));
    return { apart, lags };
  };
  const tight = spread(0);
  const loose = spread(100);
  assert.ok(tight.apart > 4 && tight.apart < 10, `${tight.apart} cents`);
  assert.ok(loose.apart > tight.apart + 10, `${loose.apart} cents`);
  assert.ok(tight.lags[0] > 0 && tight.lags[1] > tight.lags[0], `${tight.lags}`);
  assert.ok(loose.lags[0] > tight.lags[0] && loose.lags[1] > tight.lags[1], `${loose.lags}`);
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
