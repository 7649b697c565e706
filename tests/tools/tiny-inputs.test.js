import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { readWav, runTool, workFolder, writeWav } from './tool-runs.js';

// Each tool with the arguments the host gives it; OUT is its output file.
const TOOLS = [
  ['voice.py', ['--model', 'MODEL', '--pitch', '3', '--out', 'OUT']],
  ['autotune.py', ['--key', '0', '--scale', 'major', '--speed', '40', '--smooth', '50', '--polish', '--out', 'OUT']],
  ['vocalfix.py', ['--denoise', 'medium', '--room', 'light', '--breaths', '6', '--plosives', '--clicks', '--out', 'OUT']],
  ['notes.py', ['--edits', '0:3:1.000', '--out', 'OUT']],
  ['harmony.py', ['--voices', '3up,dblR', '--outdir', 'DIR']],
];

test('an empty vocal fails in every tool; one of ten samples keeps its length', (t) => {
  const work = workFolder(t);
  writeFileSync(join(work, 'model.pth'), 'weights');
  const empty = join(work, 'empty.wav');
  const tiny = join(work, 'tiny.wav');
  writeWav(empty, [new Float32Array(0)]);
  writeWav(tiny, [Float32Array.from({ length: 10 }, (_, i) => 0.1 * Math.sin(i))]);
  for (const [script, options] of TOOLS) {
    const args = (input) => ['--input', input, ...options.map((a) => ({ MODEL: join(work, 'model.pth'), OUT: join(work, `${script}.wav`), DIR: work })[a] ?? a)];
    const refused = runTool(script, args(empty));
    assert.equal(refused.status, 1, script);
    assert.equal(refused.error, 'the audio is empty', script);
    const run = runTool(script, args(tiny));
    assert.equal(run.status, 0, `${script}: ${run.stderr}`);
    const written = script === 'harmony.py' ? run.done.files.map((f) => f.path) : [join(work, `${script}.wav`)];
    for (const path of written) assert.equal(readWav(path)[0].length, 10, path);
  }
});
