// The native folder, open and save dialogs of the running program, driven like a user would
// with xdotool: their titles, cancelling, and typed choices coming back to the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchProgram, testHome, pageModuleScript } from './support/program.js';
import { pause, visibleWindow, xdotool } from './support/windows.js';

function focus(title) {
  const window = visibleWindow(title);
  assert.ok(window, `a dialog titled "${title}" shows`);
  xdotool('windowfocus', '--sync', window);
  pause(0.3);
}

function typeLocation(text) {
  xdotool('key', 'ctrl+l');
  pause(0.3);
  xdotool('type', '--delay', '5', text);
  pause(0.3);
  xdotool('key', 'Return');
}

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

test('the dialogs show with their titles, answer null when cancelled and the typed path when chosen', { timeout: 120000 }, async (t) => {
  const home = testHome(t, 'sonavell-dialogs-');
  mkdirSync(join(home, 'models'));
  writeFileSync(join(home, 'models', 'voice.pth'), 'model');
  const run = launchProgram(home, [], probe());
  t.after(() => run.child.kill('SIGKILL'));
  const answerTo = async (step, act) => {
    assert.equal((await run.next('asking')).asking, step);
    act();
    return (await run.next('answer', 10000)).answer;
  };

  assert.equal(await answerTo(0, () => {
    focus('Choose a music folder');
    xdotool('key', 'Escape');
  }), null);
  assert.equal(await answerTo(1, () => {
    focus('Choose the export folder');
    xdotool('key', 'Escape');
  }), null);
  assert.equal(await answerTo(2, () => {
    focus('Open');
    typeLocation(join(home, 'models', 'voice.pth'));
  }), join(home, 'models', 'voice.pth'));
  assert.equal(await answerTo(3, () => {
    focus('Save');
    xdotool('key', 'ctrl+a');
    xdotool('type', '--delay', '5', join(home, 'Mix final.wav'));
    pause(0.3);
    xdotool('key', 'Return');
  }), join(home, 'Mix final.wav'));
  const suggested = await answerTo(4, () => {
    focus('Save');
    xdotool('key', 'Return');
  });
  assert.match(suggested, /^\/.*\/Take 3\.wav$/, 'the suggested name is filled in');
});
