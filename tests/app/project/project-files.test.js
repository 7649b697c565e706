// Projects in the desktop program: saved and reopened through the native dialogs, opened from
// the program's arguments, a save killed part-way leaving the previous file whole (and its
// temporary removed by a later save), and a project folder holding copies of the songs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, renameSync, utimesSync } from 'node:fs';
import { basename, join } from 'node:path';
import zlib from 'node:zlib';
import { launchProgram, testHome, pageModuleScript } from '../support/program.js';
import { answerFileDialog } from '../support/windows.js';

// The document inside a saved project file.
function documentOf(path) {
  const bytes = readFileSync(path);
  assert.equal(bytes.subarray(0, 8).toString(), 'CORVESSA');
  return JSON.parse((bytes[9] === 1 ? zlib.inflateRawSync(bytes.subarray(12)) : bytes.subarray(12)).toString());
}

// Page modules the probes share: the arrangement, the project functions and a decoding context.
const SETUP = `
const { desktop, DesktopFile } = await import('/desktop.js');
const { editor, state } = await import('/app/arrange/model.js');
const { fillHooks } = await import('/app/hooks.js');
const { makeSource } = await import('/app/library/sources.js');
const files = { ...(await import('/app/project/project-files.js')), ...(await import('/app/project/project-save.js')) };
const { setDirty } = await import('/app/project/unsaved.js');
const context = new OfflineAudioContext(2, 1, 44100);
fillHooks({ audio: () => context });
const arrangement = () => ({ bpm: state.bpm, clips: state.clips.map((c) => c.id), title: document.title,
  sources: state.clips.map((c) => { const s = editor.sources.get(c.sourceId); return { path: s?.file?.path ?? null, duration: s?.buffer?.duration ?? null }; }) });
const untilAnswered = (selector) => new Promise((resolve) => {
  const check = () => (document.querySelector(selector).hidden ? setTimeout(check, 50) : resolve());
  check();
});`;

// One clip (c2, c3, …) for each song file, a beat apart.
const songArrangement = (songs) => `
const clips = [];
for (const [i, path] of ${JSON.stringify(songs)}.entries()) {
  const info = await desktop.fileInfo(path);
  const name = desktop.basename(path);
  const src = makeSource(new DesktopFile(path, name, info.size, info.modified), name, 'Music');
  clips.push({ id: 'c' + (i + 2), trackId: 't1', sourceId: src.id, startBeat: i, offset: 0, length: 1, gain: 1 });
}
Object.assign(state, { bpm: 128, tracks: [{ id: 't1', name: 'Lead', color: '#4fb3ff', height: 104, volume: 1, pan: 0 }],
  clips, tempos: [], markers: [], regions: [] });
setDirty(true);`;

const makeTone = (path, seconds = 1) => execFileSync('ffmpeg',
  ['-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i', `sine=f=440:d=${seconds}:r=44100`, '-ac', '2', path]);

test('a project saved and reopened through the native dialogs, and opened from the arguments', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-projects-');
  const song = join(home, 'tone.wav');
  makeTone(song);
  mkdirSync(join(home, 'Sets'));
  const project = join(home, 'Sets', 'Live Set.corvessa');
  const run = launchProgram(home, [], pageModuleScript(`${SETUP}
try {
  ${songArrangement([song])}
  report({ saving: true });
  const saving = files.saveProject(false);
  await untilAnswered('#mediaDlg');
  document.querySelector('#mediaNo').click();
  report({ saved: await saving, title: document.title });
  state.bpm = 90;
  state.clips = [];
  setDirty(true);
  const opening = files.openProject();
  await untilAnswered('#saveDlg');
  report({ question: document.querySelector('#saveTitle').textContent });
  document.querySelector('#saveDiscard').click();
  await opening;
  report({ reopened: arrangement() });
} catch (error) {
  report({ failure: String(error?.stack ?? error) });
}`));
  t.after(() => run.child.kill('SIGKILL'));
  await run.next('saving');
  // The save dialog's name field takes a whole path.
  answerFileDialog('Save', project, { field: 'name' });
  const saved = await run.next('saved');
  assert.deepEqual(saved, { saved: true, title: 'Live Set \u2014 Sonavell' });
  const document = documentOf(project);
  assert.equal(document.app, 'Corvessa');
  assert.equal(document.sources[0].absPath, song);
  assert.deepEqual(document.project.clips.map((c) => c.id), ['c2']);
  assert.equal((await run.next('question')).question, 'Save changes to \u201cLive Set\u201d?');
  answerFileDialog('Open', project);
  const { reopened } = await run.next('reopened');
  assert.equal(reopened.bpm, 128);
  assert.deepEqual(reopened.clips, ['c2']);
  assert.equal(reopened.sources[0].path, song);
  assert.ok(Math.abs(reopened.sources[0].duration - 1) < 0.01, 'the song was found on disk and decoded');
  run.child.kill('SIGKILL');
  await run.exited;

  const again = launchProgram(home, [project], pageModuleScript(`${SETUP}
while (!document.querySelector('#toast').textContent.startsWith('Opened')) await new Promise((r) => setTimeout(r, 50));
report({ started: arrangement(), recent: localStorage.getItem('corvessa:recent') });`));
  t.after(() => again.child.kill('SIGKILL'));
  const { started, recent } = await again.next('started');
  assert.equal(started.bpm, 128);
  assert.equal(started.title, 'Live Set \u2014 Sonavell');
  assert.equal(JSON.parse(recent)[0].path, project);
});

test('a save killed part-way leaves the previous project whole, and the next save there removes its temporary once a day old', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-killed-save-');
  const project = join(home, 'Mix.corvessa');
  // Random letters hardly compress, so the second save writes megabytes.
  const run = launchProgram(home, [], pageModuleScript(`${SETUP}
try {
  Object.assign(state, { bpm: 111, tracks: [], clips: [], tempos: [], markers: [], regions: [] });
  editor.projectHandle = { desktop: true, path: ${JSON.stringify(project)}, name: 'Mix.corvessa' };
  report({ first: await files.saveProject(false) });
  const noise = new Uint8Array(6 << 20);
  for (let i = 0; i < noise.length; i += 65536) crypto.getRandomValues(noise.subarray(i, i + 65536));
  let text = '';
  for (let i = 0; i < noise.length; i += 65536) text += String.fromCharCode(...noise.subarray(i, i + 65536).map((b) => 97 + (b % 26)));
  state.bpm = 99;
  state.markers = [{ id: 'm1', beat: 0, name: text }];
  report({ second: true });
  await files.saveProject(false);
  report({ secondDone: true });
} catch (error) {
  report({ failure: String(error?.stack ?? error) });
}`));
  t.after(() => run.child.kill('SIGKILL'));
  assert.deepEqual(await run.next('first'), { first: true });
  assert.equal(documentOf(project).project.bpm, 111);
  // From now on the program may write no file over 1 MiB: the kernel ends it (SIGXFSZ, left to
  // its default action) in the middle of writing the megabytes, as a kill at that moment would,
  // however slow the machine is. Its web helpers, already running, keep their own limits.
  execFileSync('prlimit', ['--pid', String(run.child.pid), `--fsize=${1 << 20}`, '--core=0']);
  await run.next('second');
  assert.equal((await run.exited).signal, 'SIGXFSZ', 'the program ended while writing');
  const left = readdirSync(home).filter((name) => name.startsWith('corvessa-'));
  assert.equal(left.length, 1, 'killed while the new file was being written');
  const document = documentOf(project);
  assert.equal(document.project.bpm, 111, 'the previous project is whole');
  assert.deepEqual(document.project.markers, []);

  const dayAndAnHourAgo = new Date(Date.now() - 25 * 3600 * 1000);
  utimesSync(join(home, left[0]), dayAndAnHourAgo, dayAndAnHourAgo);
  const again = launchProgram(home, [], pageModuleScript(`${SETUP}
editor.projectHandle = { desktop: true, path: ${JSON.stringify(project)}, name: 'Mix.corvessa' };
state.bpm = 99;
report({ saved: await files.saveProject(false) });`));
  t.after(() => again.child.kill('SIGKILL'));
  assert.deepEqual(await again.next('saved'), { saved: true });
  assert.equal(documentOf(project).project.bpm, 99);
  assert.deepEqual(readdirSync(home).filter((name) => name.startsWith('corvessa-')), [], 'the stale temporary is gone');
});

test('a first save with a project folder writes the project and copies of its songs, which a reopen uses once the originals are moved', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-song-copies-');
  mkdirSync(join(home, 'Music'));
  mkdirSync(join(home, 'Sets'));
  const songs = [1, 2, 3].map((n) => join(home, 'Music', `tone ${n}.wav`));
  songs.forEach((song, i) => makeTone(song, 1 + i / 2));
  const run = launchProgram(home, [], pageModuleScript(`${SETUP}
try {
  ${songArrangement(songs)}
  report({ saving: true });
  const saving = files.saveProject(false);
  await untilAnswered('#mediaDlg');
  report({ question: document.querySelector('#mediaTitle').textContent });
  document.querySelector('#mediaYes').click();
  report({ saved: await saving, toast: document.querySelector('#toast').textContent });
} catch (error) {
  report({ failure: String(error?.stack ?? error) });
}`));
  t.after(() => run.child.kill('SIGKILL'));
  await run.next('saving');
  answerFileDialog('Save', join(home, 'Sets', 'My Mix.corvessa'), { field: 'name' });
  assert.equal((await run.next('question')).question, 'Save the songs with the project?');
  const folder = join(home, 'Sets', 'My Mix');
  assert.deepEqual(await run.next('saved'), { saved: true, toast: `Saved "My Mix.corvessa" with 3 songs in its folder (${folder})` });
  run.child.kill('SIGKILL');
  await run.exited;

  assert.deepEqual(readdirSync(join(home, 'Sets')), ['My Mix'], 'the project went into its folder');
  assert.deepEqual(readdirSync(folder).sort(), ['My Mix.corvessa', 'tone 1.wav', 'tone 2.wav', 'tone 3.wav']);
  for (const song of songs) assert.ok(readFileSync(join(folder, basename(song))).equals(readFileSync(song)), `${song} copied whole`);
  const project = join(folder, 'My Mix.corvessa');
  const document = documentOf(project);
  assert.equal(document.copyMedia, true);
  assert.deepEqual(document.sources.map((s) => s.projPath), ['tone 1.wav', 'tone 2.wav', 'tone 3.wav']);

  renameSync(join(home, 'Music'), join(home, 'Moved'));
  const again = launchProgram(home, [project], pageModuleScript(`${SETUP}
while (!document.querySelector('#toast').textContent.startsWith('Opened')) await new Promise((r) => setTimeout(r, 50));
report({ reopened: arrangement(), toast: document.querySelector('#toast').textContent });`));
  t.after(() => again.child.kill('SIGKILL'));
  const { reopened, toast } = await again.next('reopened');
  assert.equal(toast, 'Opened "My Mix"');
  assert.deepEqual(reopened.sources.map((s) => s.path), songs.map((song) => join(folder, basename(song))));
  reopened.sources.forEach((s, i) => assert.ok(Math.abs(s.duration - (1 + i / 2)) < 0.01, `copy ${i + 1} decoded`));
});
