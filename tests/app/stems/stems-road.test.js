// The stem separation road in the real program: the installer makes the add-on's environment,
// then the page separates a song through the bridge, polls the job and fetches a stem.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PROGRAM, launchProgram, pageModuleScript, programEnv } from '../support/program.js';

const INSTALLER = join(PROGRAM, '..', 'resources', 'Install Stem Separation.command');

// A one-second stereo 32-bit float WAV, separated with the default mode.
const ROAD = pageModuleScript(`
const floatWav = (samples) => {
  const wav = new Uint8Array(44 + samples.byteLength);
  const view = new DataView(wav.buffer);
  const tag = (at, text) => [...text].forEach((c, k) => view.setUint8(at + k, c.charCodeAt(0)));
  tag(0, 'RIFF'); view.setUint32(4, 36 + samples.byteLength, true); tag(8, 'WAVE');
  tag(12, 'fmt '); view.setUint32(16, 16, true); view.setUint16(20, 3, true);
  view.setUint16(22, 2, true); view.setUint32(24, 44100, true); view.setUint32(28, 44100 * 8, true);
  view.setUint16(32, 8, true); view.setUint16(34, 32, true);
  tag(36, 'data'); view.setUint32(40, samples.byteLength, true);
  wav.set(new Uint8Array(samples.buffer), 44);
  return wav;
};
try {
  const invoke = __SHELL__.core.invoke;
  const samples = new Float32Array(44100 * 2);
  for (let i = 0; i < samples.length; i++) samples[i] = 0.5 * Math.sin((2 * Math.PI * 220 * (i >> 1)) / 44100);
  const status = await invoke('stems_separate', floatWav(samples), {
    headers: { mode: '4', name: encodeURIComponent('Road: Song'), format: 'wav', fresh: '0' },
  });
  let job = status;
  while (job.state === 'queued' || job.state === 'running') {
    await new Promise((resolve) => setTimeout(resolve, 100));
    job = await invoke('stems_job', { id: status.id });
  }
  const vocals = await invoke('stems_file', { id: job.id, stem: 'vocals' });
  report({ road: { first: status, job, vocalsBytes: vocals.byteLength } });
} catch (error) {
  report({ road: { error: String(error) } });
}`);

test('install, check, separate and fetch a stem through the bridge', { timeout: 300000 }, async (t) => {
  const home = mkdtempSync(join(tmpdir(), 'stems-road-'));
  let run;
  t.after(async () => {
    if (run) {
      run.child.kill();
      await run.exited; // its web processes stop writing into the home before it is removed
    }
    // The web view's helper processes may still be flushing their caches for a moment.
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  });
  execFileSync('bash', [INSTALLER], { env: programEnv(home), stdio: 'ignore' });

  run = launchProgram(home, [], ROAD);
  const road = await Promise.race([
    run.next('road').then((message) => message.road),
    run.exited.then((status) => ({ error: `the program ended (${JSON.stringify(status)})` })),
  ]);

  assert.equal(road.error, undefined);
  assert.equal(road.first.state, 'queued');
  assert.equal(road.job.state, 'done', JSON.stringify(road.job));
  assert.deepEqual(road.job.stems, ['drums', 'bass', 'other', 'vocals']);
  assert.equal(road.job.device, 'cpu');
  const folder = join(home, 'Music', 'Corvessa Stems', 'Road_ Song (4 stems)');
  assert.equal(road.job.folder, folder);
  assert.deepEqual(readdirSync(folder).sort(), ['bass.wav', 'drums.wav', 'other.wav', 'vocals.wav']);
  assert.equal(road.vocalsBytes, 44100 * 2 * 4 + 56); // float WAV with a fact chunk
});
