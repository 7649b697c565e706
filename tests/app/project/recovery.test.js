// Unsaved work in the real program: an edit copied when the window is hidden survives kill -9
// and comes back with Recover; the window's close request asks before dropping changes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchProgram, testHome, pageModuleScript } from '../support/program.js';
import { waitFor } from '../support/wait.js';
import { answerFileDialog, visibleWindow, xdotool } from '../support/windows.js';

const AUTOSAVE_KEY = 'corvessa:autosave';

// Page modules the probes share, and an edit through the edit protocol once start-up recovery
// is settled: a clip of `song` on a new track at 128 BPM.
const edit = (song) => `
const { desktop, DesktopFile } = await import('/desktop.js');
const { editor, state } = await import('/app/arrange/model.js');
const { afterEdit } = await import('/app/arrange/edit.js');
const { pushUndo } = await import('/app/arrange/undo.js');
const { makeSource } = await import('/app/library/sources.js');
const { autosaving } = await import('/app/project/autosave.js');
const until = async (ok) => { while (!ok()) await new Promise((r) => setTimeout(r, 50)); };
const stored = () => localStorage.getItem('${AUTOSAVE_KEY}');
try {
  await until(() => autosaving.autosaveReady);
  const info = await desktop.fileInfo(${JSON.stringify(song)});
  const src = makeSource(new DesktopFile(${JSON.stringify(song)}, 'tone.wav', info.size, info.modified), 'tone.wav', 'Music');
  pushUndo();
  Object.assign(state, { bpm: 128, tracks: [{ id: 't1', name: 'Lead', color: '#4fb3ff', height: 104, volume: 1, pan: 0 }],
    clips: [{ id: 'c2', trackId: 't1', sourceId: src.id, startBeat: 3, offset: 0, length: 1, gain: 1 }] });
  afterEdit();
  // Runs after the page's own listener, which was added while the page loaded.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') report({ hidden: stored() !== null });
  });
  report({ edited: stored() });
} catch (error) {
  report({ failure: String(error?.stack ?? error) });
}`;

function toneFile(home) {
  const song = join(home, 'tone.wav');
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i', 'sine=f=440:d=1:r=44100', '-ac', '2', song]);
  return song;
}

// Hiding the window (unmapping it, as minimising does) makes the page hidden, which copies.
async function hideUntilCopied(run) {
  const window = visibleWindow('Sonavell');
  assert.ok(window, 'the window shows');
  xdotool('windowunmap', window);
  assert.deepEqual(await run.next('hidden'), { hidden: true });
  return window;
}

const filesUnder = (folder) => readdirSync(folder, { withFileTypes: true }).flatMap((entry) =>
  (entry.isDirectory() ? filesUnder(join(folder, entry.name)) : [join(folder, entry.name)]));

// Whether the web view's storage files hold the copy's key (as UTF-8 or UTF-16) now: the web
// view writes local storage to disk a moment after the page set it.
function copyOnDisk(home) {
  const needles = [Buffer.from(AUTOSAVE_KEY, 'utf8'), Buffer.from(AUTOSAVE_KEY, 'utf16le')];
  const holdsCopy = (file) => {
    try {
      const bytes = readFileSync(file);
      return needles.some((needle) => bytes.includes(needle));
    } catch {
      return false; // a journal that went meanwhile
    }
  };
  try {
    return filesUnder(join(home, 'data', 'Sonavell', 'website-data')).some(holdsCopy);
  } catch {
    return false; // the folder is not there yet
  }
}

test('an edit copied before kill -9 is offered at the next start and Recover brings it back', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-recovery-');
  const song = toneFile(home);
  const run = launchProgram(home, [], pageModuleScript(edit(song)));
  t.after(() => run.child.kill('SIGKILL'));
  assert.deepEqual(await run.next('edited'), { edited: null }, 'nothing is copied before the page is hidden');
  await hideUntilCopied(run);
  assert.ok(await waitFor(() => copyOnDisk(home)), 'the copy reached the disk');
  run.child.kill('SIGKILL');
  assert.equal((await run.exited).signal, 'SIGKILL');

  const again = launchProgram(home, [], pageModuleScript(`
const { editor, state } = await import('/app/arrange/model.js');
const until = async (ok) => { while (!ok()) await new Promise((r) => setTimeout(r, 50)); };
await until(() => !document.querySelector('#recoverDlg').hidden);
report({ offered: document.querySelector('#recoverText').textContent });
document.querySelector('#recoverYes').click();
await until(() => document.querySelector('#toast').textContent.startsWith('Recovered'));
const src = editor.sources.get(state.clips[0]?.sourceId);
report({ recovered: { bpm: state.bpm, clips: state.clips.map((c) => [c.id, c.startBeat]), song: src?.file?.path ?? null,
  missing: Boolean(src?.missing), title: document.title, message: document.querySelector('#toast').textContent } });`));
  t.after(() => again.child.kill('SIGKILL'));
  const { offered } = await again.next('offered');
  assert.match(offered, /^Sonavell didn't close properly last time\. There are unsaved changes to \u201cUntitled\u201d \(1 clip\) from .+ \d{1,2}:\d\d/);
  assert.deepEqual((await again.next('recovered')).recovered, {
    bpm: 128, clips: [['c2', 3]], song, missing: false, title: '\u2022 Untitled \u2014 Sonavell',
    message: 'Recovered \u201cUntitled\u201d \u2014 press Ctrl+S to save it',
  });
});

test('closing the window with changes asks first: Cancel and a cancelled Save keep it, Don\u2019t Save ends with no copy left', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-close-guard-');
  const song = toneFile(home);
  // Answers the save question of each close request in turn, reporting what is there when asked.
  // A close request while the save dialog is open joins that question, so the dialog's answer is
  // reported too: the test asks again only once the page has it.
  const run = launchProgram(home, [], pageModuleScript(`${edit(song)}
const pickSavePath = desktop.pickSavePath;
desktop.pickSavePath = async (...args) => {
  const path = await pickSavePath(...args);
  report({ picked: path });
  return path;
};
for (const [i, button] of ['#saveCancel', '#saveYes', '#saveDiscard'].entries()) {
  await until(() => !document.querySelector('#saveDlg').hidden);
  report({ question: i, text: document.querySelector('#saveText').textContent, unsaved: editor.unsaved, clips: state.clips.length, copy: stored() !== null });
  document.querySelector(button).click();
}`));
  t.after(() => run.child.kill('SIGKILL'));
  await run.next('edited');
  xdotool('windowmap', await hideUntilCopied(run));
  const stillRunning = async () => (await Promise.race([run.exited, new Promise((r) => setTimeout(() => r('running'), 1500))])) === 'running';

  assert.equal(run.close(), 0);
  const first = await run.next('question');
  assert.deepEqual(first, { question: 0, text: "You've made changes since this project was last saved. Save them before closing?", unsaved: true, clips: 1, copy: true });
  assert.ok(await stillRunning(), 'Cancel keeps the window');

  assert.equal(run.close(), 0);
  assert.equal((await run.next('question')).question, 1);
  answerFileDialog('Save', null);
  assert.equal((await run.next('picked')).picked, null, 'Save showed the save dialog, cancelled');
  assert.ok(await stillRunning(), 'a cancelled save dialog keeps the window');

  assert.equal(run.close(), 0);
  assert.deepEqual(await run.next('question'), { question: 2, text: first.text, unsaved: true, clips: 1, copy: true }, 'the changes are still there');
  assert.deepEqual(await run.exited, { code: 0, signal: null });

  const again = launchProgram(home, [], pageModuleScript(`report({ copy: localStorage.getItem('${AUTOSAVE_KEY}') });`));
  t.after(() => again.child.kill('SIGKILL'));
  assert.deepEqual(await again.next('copy'), { copy: null });
});
