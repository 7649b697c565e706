// The program started with a sound server of the test's own, the sink's monitor recorded from
// before the start: answers the run, the sound server, the recording, its file, the main window
// and what the probe's first report holds under `ready`. The web view renders at 44.1 kHz
// whatever the sink's rate; a sink at that rate plays its samples as they are, which tests that
// compare samples ask with `sameRate`.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launchProgram, testHome } from './program.js';
import { startSoundServer } from './sound-server.js';
import { visibleWindow } from './windows.js';

export async function programWithSound(t, prefix, probe, rate, { microphone = null, sameRate = true } = {}) {
  const home = testHome(t, prefix);
  const sound = await startSoundServer(t, home, rate, { microphone });
  const file = join(home, 'monitor.raw');
  const recorder = await sound.record(file);
  const run = launchProgram(home, [], probe, sound.clientEnv);
  const { ready, failure } = await run.next('ready');
  assert.ok(ready, failure);
  if (sameRate) assert.equal(ready.rate, rate, 'the web view plays at the sink\'s rate');
  const window = visibleWindow('Sonavell');
  assert.ok(window, 'the main window shows');
  return { run, sound, recorder, file, window, ready };
}

// Page code for a probe that plays: the page started, `m` the modules that playback tests reach
// into (with `more` after the playback module), `ctx` the live audio context and `rate` its rate.
export function playbackPageCode(...more) {
  const paths = ['/app/arrange/model.js', '/app/audio/playback.js', ...more, '/app/arrange/fx-record.js', '/app/arrange/edit.js'];
  return `
  await import('/app/main.js');
  const m = Object.assign({}, ...(await Promise.all(${JSON.stringify(paths)}.map((path) => import(path)))));
  const ctx = m.audio();
  const rate = ctx.sampleRate;`;
}
