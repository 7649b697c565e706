// Destroying the window while a job still writes: the program ends at once with 0, and the
// temporary files it owned (a tool input, a half-written save) are gone with it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PROGRAM, launchProgram, pageModuleScript, programEnv, testHome } from '../support/program.js';
import { waitFor } from '../support/wait.js';

const INSTALLER = join(PROGRAM, '..', 'resources', 'Install Stem Separation.command');

const temporariesIn = (folder) => readdirSync(folder).filter((name) => name.startsWith('corvessa-'));

// The run's own temporary folder, so that its tool inputs can be counted.
function launchWithTmp(home, script) {
  const tmp = join(home, 'tmp');
  mkdirSync(tmp);
  return { tmp, run: launchProgram(home, [], script, { TMPDIR: tmp }) };
}

async function expectQuickExit(run) {
  const hung = new Promise((resolve) => setTimeout(() => resolve('still running after 15 s'), 15000).unref());
  assert.deepEqual(await Promise.race([run.exited, hung]), { code: 0, signal: null });
}

// Thirty seconds of stereo float audio keep the shipped separator busy for a while.
const SEPARATING = pageModuleScript(`
const seconds = 30, rate = 44100;
const samples = new Float32Array(seconds * rate * 2);
for (let i = 0; i < samples.length; i++) samples[i] = 0.5 * Math.sin((2 * Math.PI * 220 * (i >> 1)) / rate);
const wav = new Uint8Array(44 + samples.byteLength);
const view = new DataView(wav.buffer);
const tag = (at, text) => [...text].forEach((c, k) => view.setUint8(at + k, c.charCodeAt(0)));
tag(0, 'RIFF'); view.setUint32(4, 36 + samples.byteLength, true); tag(8, 'WAVE');
tag(12, 'fmt '); view.setUint32(16, 16, true); view.setUint16(20, 3, true);
view.setUint16(22, 2, true); view.setUint32(24, rate, true); view.setUint32(28, rate * 8, true);
view.setUint16(32, 8, true); view.setUint16(34, 32, true);
tag(36, 'data'); view.setUint32(40, samples.byteLength, true);
wav.set(new Uint8Array(samples.buffer), 44);
const invoke = __SHELL__.core.invoke;
const first = await invoke('stems_separate', wav, { headers: { mode: '4', name: 'Long', format: 'wav', fresh: '1' } });
let job = first;
while (job.state === 'queued' || (job.state === 'running' && job.progress <= 0)) {
  await new Promise((resolve) => setTimeout(resolve, 50));
  job = await invoke('stems_job', { id: first.id });
}
report({ separating: job.state });
__SHELL__.window.getCurrent().destroy();
`);

test('a window destroyed during a separation leaves no tool input and no tool behind', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-exit-separation-');
  execFileSync('bash', [INSTALLER], { env: programEnv(home), stdio: 'ignore' });
  const { tmp, run } = launchWithTmp(home, SEPARATING);
  t.after(() => run.child.kill('SIGKILL'));
  assert.equal((await run.next('separating')).separating, 'running');
  await expectQuickExit(run);
  assert.deepEqual(temporariesIn(tmp), []);
  const tools = () => execFileSync('ps', ['-eo', 'args']).toString().split('\n')
    .filter((line) => line.includes(`${home}/data/Corvessa/venv`));
  await waitFor(() => tools().length === 0);
  assert.deepEqual(tools(), [], 'the separation tool died with the program');
});

// Saves half a gigabyte and destroys the window as soon as the test has seen the save's
// temporary file and created `go`.
const saving = (target, go) => pageModuleScript(`
const invoke = __SHELL__.core.invoke;
const bytes = new Uint8Array(512 * 1024 * 1024).fill(7);
invoke('save_file', bytes, { headers: { path: encodeURIComponent(${JSON.stringify(target)}) } });
report({ saving: true });
while (!(await invoke('file_info', { path: ${JSON.stringify(go)} }))) {
  await new Promise((resolve) => setTimeout(resolve, 10));
}
__SHELL__.window.getCurrent().destroy();
`);

test('a window destroyed during a large save leaves no half-written file', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-exit-save-');
  const folder = join(home, 'Exports');
  mkdirSync(folder);
  const go = join(home, 'go');
  const { run } = launchWithTmp(home, saving(join(folder, 'Mix.wav'), go));
  t.after(() => run.child.kill('SIGKILL'));
  await run.next('saving');
  // Looked for often: the file is there only while the bytes are written.
  await waitFor(() => temporariesIn(folder).length > 0, 60000, 5);
  assert.equal(temporariesIn(folder).length, 1, 'the save is under way');
  writeFileSync(go, '');
  await expectQuickExit(run);
  assert.deepEqual(temporariesIn(folder), []);
  assert.equal(existsSync(join(folder, 'Mix.wav')), false, 'the save was cut short');
});
