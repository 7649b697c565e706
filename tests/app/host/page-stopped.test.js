// The web process dying under the editor (as when it runs out of memory): the window says so
// instead of showing a blank view, and its reload brings the page back with the last autosave
// offered, where the unsaved edit is recovered.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchProgram, pageModuleScript, testHome } from '../support/program.js';
import { webProcessesOf } from '../support/processes.js';
import { waitFor } from '../support/wait.js';
import { focusWindow, visibleWindow, xdotool } from '../support/windows.js';

const STOPPED = 'The editor page stopped';

// First load: an unsaved edit copied into the autosave. Next load: the recovery question.
const probe = pageModuleScript(`
const until = async (ok) => { while (!ok()) await new Promise((r) => setTimeout(r, 50)); };
try {
  const { state } = await import('/app/arrange/model.js');
  const { afterEdit } = await import('/app/arrange/edit.js');
  const { pushUndo } = await import('/app/arrange/undo.js');
  const { autosave, autosaving } = await import('/app/project/autosave.js');
  const question = document.querySelector('#recoverDlg');
  await until(() => autosaving.autosaveReady || !question.hidden);
  if (!question.hidden) {
    report({ offered: document.querySelector('#recoverText').textContent });
    document.querySelector('#recoverYes').click();
    await until(() => state.tracks.length);
    report({ recovered: state.tracks.map((track) => track.name) });
  } else {
    pushUndo();
    state.tracks.push({ id: 't1', name: 'Voice-over', color: '#4fb3ff', height: 104, volume: 1, pan: 0 });
    afterEdit();
    autosave();
    report({ edited: localStorage.getItem('corvessa:autosave') !== null });
  }
} catch (error) {
  report({ failure: String(error?.stack ?? error) });
}`);

test('a web process that dies is reported, and reloading offers the last autosave back', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-stopped-');
  const run = launchProgram(home, [], probe);
  t.after(() => run.child.kill('SIGKILL'));
  const { edited, failure } = await run.next('edited');
  assert.equal(edited, true, failure);

  const [web] = webProcessesOf(run.child.pid);
  assert.ok(web, 'the web process is found');
  process.kill(web, 'SIGKILL');
  const dialog = visibleWindow(STOPPED);
  assert.ok(dialog, 'the window says the page stopped');
  focusWindow(STOPPED);
  xdotool('key', 'Return');
  assert.ok(await waitFor(() => webProcessesOf(run.child.pid).some((pid) => pid !== web)), 'a new web process starts');

  const { offered } = await run.next('offered');
  assert.match(offered, /didn't close properly/);
  const { recovered } = await run.next('recovered');
  assert.deepEqual(recovered, ['Voice-over']);
});
