// The native folder, open and save dialogs of the running program, driven like a user would
// with xdotool: their titles, cancelling, and typed choices coming back to the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchProgram, testHome, pageModuleScript } from '../support/program.js';
import { answerFileDialog, focusWindow, xdotool } from '../support/windows.js';

// Each step is announced with `asking` before its dialog opens; its answer follows under `answer`.
const STEPS = [
  'desktop.pickFolder()',
  "desktop.pickFolder('Choose the export folder')",
  "desktop.pickOpenFile('Voice model', ['pth'])",
  "desktop.pickSavePath('Mix.wav', 'WAV', ['wav'])",
  "desktop.pickSavePath('Take 3.wav', 'WAV', [])",
];
const probe = () => pageModuleScript(`
const { desktop } = await import('/desktop.js');
${STEPS.map((step, i) => `report({ asking: ${i} });\nreport({ answer: await ${step} });`).join('\n')}`);

test('the dialogs show with their titles, answer null when cancelled and the typed path when chosen', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-dialogs-');
  mkdirSync(join(home, 'models'));
  writeFileSync(join(home, 'models', 'voice.pth'), 'model');
  const run = launchProgram(home, [], probe());
  t.after(() => run.child.kill('SIGKILL'));
  // `act` answers the step's dialog and returns its window.
  let answered = null;
  const answerTo = async (step, act) => {
    assert.equal((await run.next('asking')).asking, step);
    answered = act();
    return (await run.next('answer')).answer;
  };

  assert.equal(await answerTo(0, () => answerFileDialog('Choose a music folder', null)), null);
  assert.equal(await answerTo(1, () => answerFileDialog('Choose the export folder', null)), null);
  assert.equal(await answerTo(2, () => answerFileDialog('Open', join(home, 'models', 'voice.pth'))), join(home, 'models', 'voice.pth'));
  assert.equal(await answerTo(3, () => answerFileDialog('Save', join(home, 'Mix final.wav'), { field: 'name' })), join(home, 'Mix final.wav'));
  // The first save dialog may still be on screen a moment.
  const suggested = await answerTo(4, () => {
    const window = focusWindow('Save', answered);
    xdotool('key', 'Return');
    return window;
  });
  assert.match(suggested, /^\/.*\/Take 3\.wav$/, 'the suggested name is filled in');
});
