// Every voice tool short of memory for its vocal fails in one ERROR line, not a traceback: the
// tools that run out while they allocate say so; those whose helper threads cannot start under
// the cap give that failure's own line.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { runCapped, workFolder } from './tool-runs.js';

const MiB = 1 << 20;

test('a voice tool short of memory says so in one ERROR line', (t) => {
  const work = workFolder(t);
  const vocal = join(work, 'vocal.wav');
  // Five minutes of stereo: some 900 MB of work in each tool, far above the cap.
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'sine=f=220:d=300',
    '-ac', '2', '-c:a', 'pcm_f32le', vocal]);
  writeFileSync(join(work, 'model.pth'), 'weights');
  const out = join(work, 'out.wav');
  const OUT_OF_MEMORY = /^there is not enough memory to work on audio this long$/;
  const cases = [
    ['voice.py', ['--model', join(work, 'model.pth'), '--pitch', '3', '--out', out], OUT_OF_MEMORY],
    ['vocalfix.py', ['--denoise', 'medium', '--out', out], OUT_OF_MEMORY],
    ['autotune.py', ['--key', '0', '--scale', 'major', '--out', out], /./],
    ['harmony.py', ['--voices', '3up', '--outdir', work], /./],
    ['notes.py', ['--analyze'], /./],
  ];
  for (const [script, args, message] of cases) {
    const run = runCapped(script, ['--input', vocal, ...args], 400 * MiB);
    assert.equal(run.status, 1, script);
    assert.equal(run.errorLines, 1, `${script}: ${run.stderr}`);
    assert.match(run.error, message, script);
    assert.doesNotMatch(run.error, /Traceback|\n/, script);
  }
});
