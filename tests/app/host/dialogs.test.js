// The native folder, open and save dialogs of the running program, driven like a user would
// with xdotool: their titles, cancelling, and typed choices coming back to the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchProgram, testHome, pageModuleScript } from '../support/program.js';
import { answerFileDialog, focusWindow, untilNoWindow, xdotool } from '../support/windows.js';

// Each step is announced with `asking` before its dialog opens; its answer follows under `answer`.
const STEPS = [
  'desktop.pickFolder()',
  "desktop.pickFolder('Choose the export folder')",
  "desktop.pickOpenFile('Voice model', ['pth'])",
  "desktop.pickSavePath('Mix.wav', 'WAV', ['wav'])",
  "desktop.pickSavePath('Take 3.wav', 'WAV', [])",
];
const probe = (steps) => pageModuleScript(`
const { desktop } = await import('/desktop.js');
${steps.map((step, i) => `report({ asking: ${i} });\nreport({ answer: await ${step} });`).join('\n')}`);

// `answerTo(step, act)`: `act` answers the step's dialog and returns its window, kept in
// `last()` for the next dialog's `except`; answers what the page got.
function dialogSteps(run) {
  let answered = null;
  const answerTo = async (step, act) => {
    assert.equal((await run.next('asking')).asking, step);
    answered = act();
    return (await run.next('answer')).answer;
  };
  return { answerTo, last: () => answered };
}

test('the dialogs show with their titles, answer null when cancelled and the typed path when chosen', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-dialogs-');
  mkdirSync(join(home, 'models'));
  writeFileSync(join(home, 'models', 'voice.pth'), 'model');
  const run = launchProgram(home, [], probe(STEPS));
  t.after(() => run.child.kill('SIGKILL'));
  const { answerTo, last } = dialogSteps(run);

  assert.equal(await answerTo(0, () => answerFileDialog('Choose a music folder', null)), null);
  assert.equal(await answerTo(1, () => answerFileDialog('Choose the export folder', null)), null);
  assert.equal(await answerTo(2, () => answerFileDialog('Open', join(home, 'models', 'voice.pth'))), join(home, 'models', 'voice.pth'));
  assert.equal(await answerTo(3, () => answerFileDialog('Save', join(home, 'Mix final.wav'), { field: 'name' })), join(home, 'Mix final.wav'));
  // The first save dialog may still be on screen a moment.
  const suggested = await answerTo(4, () => {
    const window = focusWindow('Save', last());
    xdotool('key', 'Return');
    return window;
  });
  assert.match(suggested, /^\/.*\/Take 3\.wav$/, 'the suggested name is filled in');
});

// Saves and opens a project as the page does, each step announced as in the probe above.
const PROJECT_STEPS = [
  "desktop.pickSavePath('Untitled.corvessa', 'Sonavell project', ['corvessa'], { kind: 'projects' })",
  "desktop.pickSavePath('Untitled.corvessa', 'Sonavell project', ['corvessa'], { kind: 'projects' })",
  "desktop.pickSavePath('Untitled.corvessa', 'Sonavell project', ['corvessa'], { kind: 'projects' })",
  "desktop.pickOpenFile('Sonavell project', ['corvessa'], { kind: 'projects' })",
];

test('a typed project name gets its extension, replacing a file is asked first, and the dialogs start where projects were last kept, also after a restart', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-save-names-');
  const music = join(home, 'Music');
  const sets = join(home, 'Sets');
  mkdirSync(music);
  mkdirSync(sets);
  writeFileSync(join(sets, 'Existing.corvessa'), 'kept');
  writeFileSync(join(sets, 'Live.corvessa'), 'project');
  let run = launchProgram(home, [], probe(PROJECT_STEPS));
  t.after(() => run.child.kill('SIGKILL'));
  let { answerTo, last } = dialogSteps(run);
  const typeName = (name) => answerFileDialog('Save', name, { field: 'name', except: last() });

  // A new machine's first save opens in the music folder; the name is typed without extension.
  assert.equal(await answerTo(0, () => typeName('My first mix')), join(music, 'My first mix.corvessa'));
  // Typed into another folder, a name that only the extension makes an existing file's is asked
  // about: declining goes back to the dialog, replacing answers the completed name.
  assert.equal(await answerTo(1, () => {
    const first = typeName(join(sets, 'Existing'));
    focusWindow('Replace');
    xdotool('key', 'Escape');
    assert.ok(untilNoWindow('Replace'), 'the question goes away');
    const again = answerFileDialog('Save', 'Existing', { field: 'name', except: first });
    focusWindow('Replace');
    xdotool('key', 'Return');
    return again;
  }), join(sets, 'Existing.corvessa'));
  // The next save starts in that folder: a bare name lands there.
  assert.equal(await answerTo(2, () => typeName('Second')), join(sets, 'Second.corvessa'));
  assert.equal(await answerTo(3, () => answerFileDialog('Open', 'Live.corvessa')), join(sets, 'Live.corvessa'));
  run.child.kill('SIGKILL');
  await run.exited;

  run = launchProgram(home, [], probe(PROJECT_STEPS.slice(3)));
  ({ answerTo } = dialogSteps(run));
  assert.equal(await answerTo(0, () => answerFileDialog('Open', 'Live.corvessa')), join(sets, 'Live.corvessa'));
});

// "+ Files" as a user clicks it, three times; each time reports the paths the library then holds.
const ADD_FILES = pageModuleScript(`
const { editor } = await import('/app/arrange/model.js');
const { diskPathOf } = await import('/app/project/document.js');
const paths = () => editor.libOrder.map((id) => diskPathOf(editor.sources.get(id)));
// The page is wired once its start sequence has named the document.
while (!document.title.endsWith(' \\u2014 Sonavell')) await new Promise((resolve) => setTimeout(resolve, 50));
for (let i = 1; i <= 3; i++) {
  report({ asking: i });
  document.getElementById('btnAddFiles').click();
  while (paths().length < i) await new Promise((resolve) => setTimeout(resolve, 50));
  report({ answer: paths() });
}`);

test('"+ Files" opens its dialog in the music folder, then where songs were last added, and the library keeps their paths', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-add-files-');
  const music = join(home, 'Music');
  const crate = join(home, 'Crate');
  mkdirSync(music);
  mkdirSync(crate);
  for (const file of [join(music, 'Loose.wav'), join(crate, 'Spare.wav'), join(crate, 'Other.wav')]) writeFileSync(file, 'RIFF');
  const run = launchProgram(home, [], ADD_FILES);
  t.after(() => run.child.kill('SIGKILL'));
  const { answerTo, last } = dialogSteps(run);
  // A bare name is found only in the folder the dialog shows, never in the empty Recent view.
  assert.deepEqual(await answerTo(1, () => answerFileDialog('Add music files', 'Loose.wav')), [join(music, 'Loose.wav')]);
  assert.deepEqual(await answerTo(2, () => answerFileDialog('Add music files', join(crate, 'Spare.wav'), { except: last() })),
    [join(music, 'Loose.wav'), join(crate, 'Spare.wav')]);
  assert.deepEqual(await answerTo(3, () => answerFileDialog('Add music files', 'Other.wav', { except: last() })),
    [join(music, 'Loose.wav'), join(crate, 'Spare.wav'), join(crate, 'Other.wav')]);
  run.child.kill('SIGKILL');
  await run.exited;
});
