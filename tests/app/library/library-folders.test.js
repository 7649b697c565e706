// Music folders in the real program: the GTK folder dialog driven with xdotool opens a
// generated tree, the list is naturally sorted, the folder is offered again after a restart,
// and the stems' timing file is written beside generated stems and read on the next start;
// a read-only stems folder still gives its stems one timing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { clickWav } from '../../fixtures/click-wav.js';
import { launchProgram, pageModuleScript, testHome } from '../support/program.js';
import { waitFor } from '../support/wait.js';
import { focusWindow, pause, xdotool } from '../support/windows.js';

const FOLDER_DIALOG = 'Choose a music folder';
const folderDialogShows = (window) =>
  xdotool('search', '--onlyvisible', '--name', `^${FOLDER_DIALOG}$`).stdout.split('\n').includes(window);

// A steady 220 Hz tone as 16-bit mono WAV, for stems whose own tempo must not matter.
function tone(path, seconds) {
  spawnSync('sox', ['-n', '-r', '22050', '-c', '1', '-b', '16', path, 'synth', String(seconds), 'sine', '220', 'vol', '0.2']);
}

// `tree`: path to bytes, or to the seconds of a tone.
function writeTree(root, tree) {
  for (const [path, content] of Object.entries(tree)) {
    mkdirSync(join(root, path, '..'), { recursive: true });
    if (typeof content === 'number') tone(join(root, path), content);
    else writeFileSync(join(root, path), content);
  }
}

// Root ignores permission bits, so there the folder is made immutable instead. Answers the
// function that makes it writable again, or null when this file system offers neither.
function makeReadOnly(dir) {
  const root = process.getuid() === 0;
  const undo = () => (root ? spawnSync('chattr', ['-i', dir]) : spawnSync('chmod', ['755', dir]));
  if (root) spawnSync('chattr', ['+i', dir]);
  else spawnSync('chmod', ['555', dir]);
  try {
    writeFileSync(join(dir, '.probe'), '');
    return null;
  } catch {
    return undo;
  }
}

// Page helpers shared by both runs: waiting, and the list as shown once the analysis is done.
const HELPERS = `
const wait = async (ok, ms = 60000) => {
  for (const end = Date.now() + ms; !ok();) {
    if (Date.now() > end) return false;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return true;
};
const rows = () => [...document.querySelectorAll('#libList .lib-row')].map((row) => [row.children[2].textContent, row.children[1].textContent, row.children[4].textContent]);
const listed = async () => {
  await wait(() => document.querySelector('#libFolder').dataset.set);
  await wait(() => rows().length && rows().every(([, , bpm]) => bpm !== '…') && !document.querySelector('#status').textContent.includes('Detecting'));
  return { label: document.querySelector('#libFolder').textContent, rows: rows() };
};
const reopen = document.querySelector('#btnReopenFolder');
// The editor module may still be starting after the load event: its library draws the list.
await wait(() => document.querySelector('#libList').childElementCount > 0);
`;

const FIRST_RUN = pageModuleScript(`${HELPERS}
report({ ready: reopen.hidden });
document.querySelector('#btnOpenFolder').click();
report({ listed: await listed() });`);

const SECOND_RUN = pageModuleScript(`${HELPERS}
await wait(() => !reopen.hidden);
report({ offered: { hidden: reopen.hidden, text: reopen.textContent, title: reopen.title } });
reopen.click();
// The list may show the analysis cache's tempo first; the timing file's follows once it is read.
const song = () => rows().filter(([folder]) => folder === 'Song (4 stems)');
await wait(() => song().length && song().every(([, , bpm]) => bpm === '97.5'));
report({ listed: await listed() });`);

test('a folder chosen in the GTK dialog is listed, remembered, and its stems share one timing', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-library-');
  const mix = join(home, 'Music', 'Mix');
  writeTree(mix, {
    'Track 10.wav': 1, 'track 2.wav': 1, 'Track 1.wav': 1, 'Sub/cover.jpg': 'jpeg',
    'Song (4 stems)/drums.wav': clickWav(8), 'Song (4 stems)/bass.wav': 8, 'Song (4 stems)/vocals.wav': 8,
    'RO (4 stems)/drums.wav': clickWav(8), 'RO (4 stems)/other.wav': 8,
  });
  const writable = makeReadOnly(join(mix, 'RO (4 stems)'));

  const first = launchProgram(home, [], FIRST_RUN);
  t.after(() => first.child.kill('SIGKILL'));
  assert.equal((await first.next('ready')).ready, true, 'no folder is offered before one was opened');
  const dialog = focusWindow(FOLDER_DIALOG);
  xdotool('key', 'alt+Home');
  pause(0.5);
  xdotool('key', 'ctrl+l');
  pause(0.3);
  xdotool('type', '--delay', '5', `${mix}/`);
  pause(0.3);
  xdotool('key', 'Return');
  // The dialog goes into the folder, and Return then chooses it; a Return before it got there
  // goes into it again, so Return is pressed until the dialog goes.
  for (let i = 0; i < 30 && folderDialogShows(dialog); i++) {
    pause(2);
    if (folderDialogShows(dialog)) xdotool('key', 'Return');
  }
  const { listed } = await first.next('listed');
  assert.equal(listed.label, '📂 Mix — 8 audio files');
  assert.deepEqual(listed.rows.map(([folder, name]) => (folder ? `${folder}/${name}` : name)), [
    'RO (4 stems)/drums', 'RO (4 stems)/other', 'Song (4 stems)/bass', 'Song (4 stems)/drums', 'Song (4 stems)/vocals',
    'Track 1', 'track 2', 'Track 10',
  ]);
  const bpmOf = (rows, folder) => rows.filter(([f]) => f === folder).map(([, , bpm]) => bpm);
  const songStems = bpmOf(listed.rows, 'Song (4 stems)');
  assert.match(songStems[0], /^1(19|20|21)\.\d$/, 'the drums give the tempo');
  assert.deepEqual(new Set(songStems).size, 1, `one timing: ${songStems}`);
  const roStems = bpmOf(listed.rows, 'RO (4 stems)');
  assert.equal(new Set(roStems).size, 1, `one timing in the read-only folder: ${roStems}`);

  const timingFile = join(mix, 'Song (4 stems)', 'corvessa.json');
  await waitFor(() => existsSync(timingFile));
  const written = JSON.parse(readFileSync(timingFile, 'utf8'));
  assert.equal(written.song, 'drums.wav');
  assert.deepEqual(Object.keys(written), ['song', 'bpm', 'detectedBpm', 'firstBeat', 'detectedFirstBeat', 'beatMap', 'beatmatch']);
  if (writable) assert.equal(existsSync(join(mix, 'RO (4 stems)', 'corvessa.json')), false);
  else t.diagnostic('this file system cannot make a folder read-only for this user');
  first.close();
  await first.exited;
  writable?.();

  // The next start reads the timing file again, whatever the analysis cache remembers.
  writeFileSync(timingFile, JSON.stringify({ ...written, bpm: 97.5 }, null, 1));
  const second = launchProgram(home, [], SECOND_RUN);
  t.after(() => second.child.kill('SIGKILL'));
  const { offered } = await second.next('offered');
  assert.deepEqual(offered, { hidden: false, text: '↻ Mix', title: 'Reopen the folder "Mix"' });
  const again = (await second.next('listed')).listed;
  assert.deepEqual(bpmOf(again.rows, 'Song (4 stems)'), ['97.5', '97.5', '97.5']);
  second.close();
  await second.exited;
});
