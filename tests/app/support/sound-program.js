// The program started with a sound server of the test's own, the sink's monitor recorded from
// before the start: answers the run, the recording, its file, the main window and what the
// probe's first report holds under `ready`.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launchProgram, testHome } from './program.js';
import { startSoundServer } from './sound-server.js';
import { visibleWindow } from './windows.js';

export async function programWithSound(t, prefix, probe, rate) {
  const home = testHome(t, prefix);
  const sound = await startSoundServer(t, home, rate);
  const file = join(home, 'monitor.raw');
  const recorder = await sound.record(file);
  const run = launchProgram(home, [], probe, sound.clientEnv);
  const { ready, failure } = await run.next('ready');
  assert.ok(ready, failure);
  assert.equal(ready.rate, rate, 'the web view plays at the sink\'s rate');
  const window = visibleWindow('Sonavell');
  assert.ok(window, 'the main window shows');
  return { run, recorder, file, window, ready };
}
