// Quit with Ctrl+Q in the real program: it sends the window's close request to the page, so a
// project without changes ends at once, and one with changes is asked about first, as when the
// window is closed: Cancel keeps the program, Don't Save ends it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchProgram, testHome, pageModuleScript } from '../support/program.js';
import { focusWindow, xdotool } from '../support/windows.js';

// Long enough for any start-up under load; a program that ignores Ctrl+Q fails here.
const EXIT_WAIT_MS = 60000;

async function exitOf(run) {
  const stayed = new Promise((resolve) => setTimeout(() => resolve('still running'), EXIT_WAIT_MS).unref());
  return Promise.race([run.exited, stayed]);
}

const settled = `
const { autosaving } = await import('/app/project/autosave.js');
const until = async (ok) => { while (!ok()) await new Promise((r) => setTimeout(r, 50)); };
await until(() => autosaving.autosaveReady);`;

function quit() {
  focusWindow('Sonavell');
  xdotool('key', 'ctrl+q');
}

test('Ctrl+Q ends a program without changes at once', { timeout: 300000 }, async (t) => {
  const run = launchProgram(testHome(t, 'sonavell-quit-'), [], pageModuleScript(`${settled}
report({ ready: true });`));
  t.after(() => run.child.kill('SIGKILL'));
  await run.next('ready');
  quit();
  assert.deepEqual(await exitOf(run), { code: 0, signal: null });
});

test('Ctrl+Q with unsaved changes asks first: Cancel keeps the program, Don\u2019t Save ends it', { timeout: 300000 }, async (t) => {
  const run = launchProgram(testHome(t, 'sonavell-quit-changes-'), [], pageModuleScript(`${settled}
const { state } = await import('/app/arrange/model.js');
const { pushUndo } = await import('/app/arrange/undo.js');
const { afterEdit } = await import('/app/arrange/edit.js');
pushUndo();
state.bpm = 128;
afterEdit();
report({ ready: document.title });
for (const button of ['#saveCancel', '#saveDiscard']) {
  await until(() => !document.querySelector('#saveDlg').hidden);
  report({ question: document.querySelector('#saveText').textContent });
  document.querySelector(button).click();
  await until(() => document.querySelector('#saveDlg').hidden);
  report({ answered: button });
}`));
  t.after(() => run.child.kill('SIGKILL'));
  assert.equal((await run.next('ready')).ready, '\u2022 Untitled \u2014 Sonavell');
  quit();
  const asked = "You've made changes since this project was last saved. Save them before closing?";
  assert.equal((await run.next('question')).question, asked);
  assert.equal((await run.next('answered')).answered, '#saveCancel');
  // Asked again: Cancel kept the program and its changes.
  quit();
  assert.equal((await run.next('question')).question, asked);
  assert.deepEqual(await exitOf(run), { code: 0, signal: null });
});
