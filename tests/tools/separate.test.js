// The stem separation stand-in on a long song within a memory cap, the stems adding back up to
// the song with no seam where one block of the work meets the next, and every failure told in
// one ERROR line.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, openSync, readSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { checkReport, runCapped, runTool, workFolder, writeWav } from './tool-runs.js';

const MiB = 1 << 20;
const RATE = 44100;
const quiet = ['-hide_banner', '-loglevel', 'error', '-y'];

// A stereo 32-bit float WAV of a 1 kHz tone (the vocals' band) over a 110 Hz one, made by ffmpeg.
function song(path, seconds) {
  const tones = `sine=f=1000:r=${RATE}:d=${seconds}`;
  execFileSync('ffmpeg', [...quiet, '-f', 'lavfi', '-i', tones, '-f', 'lavfi', '-i', tones.replace('1000', '110'),
    '-filter_complex', 'amix=inputs=2,aformat=channel_layouts=stereo', '-c:a', 'pcm_f32le', path]);
}

// `count` frames from frame `start` of a float WAV, as planar channels, read without the rest.
function framesOf(path, start, count) {
  const file = openSync(path, 'r');
  try {
    const head = Buffer.alloc(8);
    let channels = 0;
    for (let at = 12; readSync(file, head, 0, 8, at) === 8; at += 8 + head.readUInt32LE(4) + (head.readUInt32LE(4) & 1)) {
      const id = head.toString('latin1', 0, 4);
      if (id === 'fmt ') {
        const fmt = Buffer.alloc(4);
        readSync(file, fmt, 0, 4, at + 8);
        channels = fmt.readUInt16LE(2);
      }
      if (id !== 'data') continue;
      const frames = Math.min(count, head.readUInt32LE(4) / 4 / channels - start);
      const bytes = Buffer.alloc(frames * channels * 4);
      readSync(file, bytes, 0, bytes.length, at + 8 + start * channels * 4);
      return Array.from({ length: channels }, (_, c) =>
        Float32Array.from({ length: frames }, (_, i) => bytes.readFloatLE((i * channels + c) * 4)));
    }
    throw new Error(`no data in ${path}`);
  } finally {
    closeSync(file);
  }
}

const largestStep = (samples) => samples.reduce((most, v, i) => (i ? Math.max(most, Math.abs(v - samples[i - 1])) : most), 0);

test('a 20-minute song separates within 300 MB, its stems adding up to it without a seam', (t) => {
  const work = workFolder(t);
  const input = join(work, 'set.wav');
  const out = join(work, 'stems');
  song(input, 20 * 60);
  // The cap stops a separator that holds the song long before it eats the machine.
  const run = runCapped('separate.py', ['--input', input, '--out', out, '--model', 'htdemucs_ft', '--format', 'wav', '--two-stems'], 1024 * MiB);
  assert.equal(run.status, 0, run.error ?? run.stderr);
  assert.deepEqual(run.done, { stems: ['vocals', 'instrumental'] });
  assert.ok(run.peakBytes < 300 * MiB, `peak ${(run.peakBytes / MiB).toFixed(0)} MiB`);
  assert.equal(run.progress.at(-1), 1);
  assert.ok(run.progress.length > 20, 'progress all along');

  const frames = 20 * 60 * RATE;
  for (const start of [0, frames / 2, frames - 300000]) {
    const [song, vocals, instrumental] = ['set', 'stems/vocals', 'stems/instrumental'].map((name) => framesOf(join(work, `${name}.wav`), start, 300000));
    for (let c = 0; c < 2; c++) {
      assert.equal(vocals[c].length, song[c].length);
      const leftOver = song[c].reduce((most, v, i) => Math.max(most, Math.abs(v - vocals[c][i] - instrumental[c][i])), 0);
      assert.ok(leftOver < 1e-6, `the stems add up to the song at frame ${start}: ${leftOver}`);
    }
    // The 1 kHz tone moves by at most 0.143 of its height a sample; a filter that forgot its state
    // where a block begins would jump there.
    const heightOf = (samples) => samples.slice(5000).reduce((most, v) => Math.max(most, Math.abs(v)), 0);
    const height = heightOf(vocals[0]);
    assert.ok(height > 0.3 * heightOf(song[0]), `the tone is in the vocals at frame ${start}: ${height}`);
    const step = largestStep(start ? vocals[0] : vocals[0].slice(5000));
    assert.ok(step < 0.15 * height, `no seam in the vocals at frame ${start}: ${step} of ${height}`);
  }
});

test('a tool that fails says so in one ERROR line, never a traceback', (t) => {
  const work = workFolder(t);
  const wav = join(work, 'song.wav');
  song(wav, 60);
  const text = join(work, 'notes.wav');
  writeFileSync(text, 'not audio at all');
  const eightBit = join(work, 'eight.wav');
  execFileSync('ffmpeg', [...quiet, '-f', 'lavfi', '-i', 'sine=d=1', '-c:a', 'pcm_u8', eightBit]);
  const blocked = join(work, 'a file');
  writeFileSync(blocked, '');
  const stems = (input, more = []) => ['--input', input, '--out', join(work, 'stems'), '--model', 'htdemucs', ...more];
  const cases = [
    ['an input that is no WAV', runTool('separate.py', stems(text)), /^the input is not a WAV file$/],
    ['8-bit samples', runTool('separate.py', stems(eightBit)), /^unsupported WAV encoding \(format 1, 8 bits\)$/],
    ['an output folder under a file', runTool('separate.py', ['--input', wav, '--out', join(blocked, 'stems')]), /Not a directory/],
    ['MP3 without ffmpeg', runTool('separate.py', stems(wav, ['--format', 'mp3']), { env: { PATH: work } }), /^MP3 stems need ffmpeg, which was not found; choose WAV instead$/],
    ['no numpy in reach', runTool('separate.py', stems(wav), { python: ['-S'] }), /^The stem separator needs numpy and scipy .*run Install Stem Separation again\.$/],
    // where the libraries' own load ends depends on the BLAS the system's numpy uses
    ['too little memory', runCapped('separate.py', stems(wav), 64 * MiB),
      /^(The stem separator could not load numpy and scipy: \S|there is not enough memory to work on audio this long$)/],
  ];
  for (const [what, run, message] of cases) {
    assert.equal(run.status, 1, what);
    assert.equal(run.errorLines, 1, `${what}: ${run.stderr}`);
    assert.match(run.error, message, what);
    assert.doesNotMatch(run.error, /Traceback|\n/, what);
  }
});

test('the check tells what the separator lacks, and reads ready where it has all', () => {
  assert.equal(checkReport('separate.py').ok, true);
  const report = checkReport('separate.py', ['-S']);
  assert.equal(report.ok, false);
  assert.match(report.reason, /needs numpy and scipy/);
});

test('six stems of a short song add up to it, also as MP3s', (t) => {
  const work = workFolder(t);
  const input = join(work, 'short.wav');
  const tone = Float32Array.from({ length: RATE }, (_, i) => 0.3 * Math.sin((2 * Math.PI * 440 * i) / RATE) + 0.2 * Math.sin((2 * Math.PI * 80 * i) / RATE));
  writeWav(input, [tone, tone.map((v) => -0.5 * v)]);
  const run = runTool('separate.py', ['--input', input, '--out', join(work, 'six'), '--model', 'htdemucs_6s', '--format', 'wav']);
  assert.equal(run.status, 0, run.stderr);
  const names = ['drums', 'bass', 'other', 'vocals', 'guitar', 'piano'];
  assert.deepEqual(run.done, { stems: names });
  const parts = names.map((name) => framesOf(join(work, 'six', `${name}.wav`), 0, RATE));
  for (let c = 0; c < 2; c++) {
    const original = c ? tone.map((v) => -0.5 * v) : tone;
    const leftOver = original.reduce((most, v, i) => Math.max(most, Math.abs(v - parts.reduce((sum, part) => sum + part[c][i], 0))), 0);
    assert.ok(leftOver < 1e-6, `channel ${c}: ${leftOver}`);
  }
  const mp3 = runTool('separate.py', ['--input', input, '--out', join(work, 'mp3'), '--model', 'htdemucs', '--format', 'mp3']);
  assert.equal(mp3.status, 0, mp3.error ?? mp3.stderr);
  for (const name of ['drums', 'bass', 'other', 'vocals']) {
    const length = Number(execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', join(work, 'mp3', `${name}.mp3`)], { encoding: 'utf8' }));
    assert.ok(Math.abs(length - 1) < 0.06, `${name}.mp3 lasts ${length} s`);
  }
});
