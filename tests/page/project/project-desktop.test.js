// Saving, opening and the recent list in the desktop program, against a fake host that keeps
// files in memory; and loading songs straight from disk.
import '../support/web-platform.js';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDomFakes } from '../support/dom-fakes.js';

const page = installDomFakes();
const files = new Map(); // path -> { bytes, modified }
const calls = [];
let dialogAnswer = null;
let saveFails = null;
let startupAnswer = null;
const hostAnswers = {
  pick_save_path: () => dialogAnswer,
  pick_open_file: () => dialogAnswer,
  save_file: (payload, options) => {
    if (saveFails) throw saveFails;
    files.set(decodeURIComponent(options.headers.path), { bytes: Uint8Array.from(payload), modified: 7 });
    return null;
  },
  startup_file: () => {
    if (startupAnswer instanceof Error) throw startupAnswer.message;
    return startupAnswer;
  },
  read_file: ({ path }) => {
    if (!files.has(path)) throw `Could not read ${path}: No such file or directory`;
    return files.get(path).bytes;
  },
  file_info: ({ path }) => (files.has(path) ? { size: files.get(path).bytes.length, modified: files.get(path).modified } : null),
};
globalThis.__SHELL__ = {
  core: {
    invoke: async (command, payload, options) => {
      calls.push({ command, payload });
      return hostAnswers[command](payload, options);
    },
  },
};

const { editor, state } = await import('../../../page/app/arrange/model.js');
const { fillHooks } = await import('../../../page/app/hooks.js');
const { decodeProject, encodeProject } = await import('../../../page/app/project/codec.js');
const { openProject, openProjectPath, recentMenuItems } = await import('../../../page/app/project/project-files.js');
const { saveProject } = await import('../../../page/app/project/project-save.js');
const { recentProjects } = await import('../../../page/app/project/recent.js');
const { okToLeave } = await import('../../../page/app/project/save-before-leaving.js');
const { setDirty } = await import('../../../page/app/project/unsaved.js');
const { desktop, DesktopFile } = await import('../../../page/desktop.js');
const { openStartupFile } = await import('../../../page/app/project/startup-file.js');
const { KEEP_SONGS_IN_PLACE, SKIP_MISSING_SONGS, answering } = await import('../support/dialog-answers.js');

// A user who keeps the songs where they are and skips songs that are not found.
const asUser = (run) => answering(page, { ...KEEP_SONGS_IN_PLACE, ...SKIP_MISSING_SONGS }, run);

fillHooks({ setDirty });

const song = (name, size) => new Uint8Array(size).fill(name.length);

function resetEditor() {
  Object.assign(state, { bpm: 120, tracks: [{ id: 't1', name: 'A', height: 104 }],
    clips: [{ id: 'c2', trackId: 't1', sourceId: 'Crate/a.wav', startBeat: 0, offset: 0, length: 4, gain: 1 }],
    tempos: [], markers: [], regions: [] });
  Object.assign(editor, { projectName: 'Untitled', projectHandle: null, uid: 3 });
  editor.sources.clear();
  editor.libOrder.length = 0;
  editor.sources.set('Crate/a.wav', { id: 'Crate/a.wav', name: 'a.wav', path: 'a.wav', folder: 'Crate', size: 10,
    file: new DesktopFile('/music/Crate/a.wav', 'a.wav', 10, 1), bpm: 128, buffer: {}, stretches: new Map() });
  files.clear();
  page.storage.clear();
  calls.length = 0;
  page.shown.toast.length = 0;
  dialogAnswer = null;
  saveFails = null;
  setDirty(true);
}
beforeEach(resetEditor);

const saved = async (path) => decodeProject(files.get(path).bytes);

test('Save asks for a place once, then writes to the same file without a dialog', async () => {
  dialogAnswer = '/sets/Live Set.corvessa';
  assert.equal(await asUser(() => saveProject(false)), true);
  assert.deepEqual(calls[0], { command: 'pick_save_path', payload: { suggested: 'Untitled.corvessa', filterName: 'Sonavell project', extensions: ['corvessa'], kind: 'projects' } });
  assert.equal(editor.projectName, 'Live Set');
  assert.deepEqual(editor.projectHandle, { desktop: true, path: '/sets/Live Set.corvessa', name: 'Live Set.corvessa' });
  assert.equal(editor.unsaved, false);
  assert.equal(document.title, 'Live Set \u2014 Sonavell');
  assert.equal(page.element('#projName').title, 'Saved');
  assert.deepEqual(page.shown.toast, ['Saved "Live Set.corvessa"']);
  const document1 = await saved('/sets/Live Set.corvessa');
  assert.equal(document1.sources[0].absPath, '/music/Crate/a.wav');
  assert.deepEqual(recentProjects().map((e) => e.path), ['/sets/Live Set.corvessa']);

  calls.length = 0;
  setDirty(true);
  assert.equal(document.title, '\u2022 Live Set \u2014 Sonavell');
  assert.equal(page.element('#projName').textContent, 'Live Set \u2022');
  assert.equal(await asUser(() => saveProject(false)), true);
  assert.deepEqual(calls.map((c) => c.command), ['save_file']);
  dialogAnswer = null;
  assert.equal(await asUser(() => saveProject(true)), false, 'Save as always asks, and a cancel saves nothing');
  assert.equal(calls.at(-1).command, 'pick_save_path');
  assert.deepEqual([calls.at(-1).payload.kind, calls.at(-1).payload.folder], ['projects', '/sets'], 'the dialog may start in the project\'s folder');
});

test('a failed write keeps the project unsaved under its old name and handle', async () => {
  editor.projectHandle = { desktop: true, path: '/sets/Old.corvessa', name: 'Old.corvessa' };
  editor.projectName = 'Old';
  saveFails = 'Could not save /sets/Old.corvessa: No space left on device';
  assert.equal(await asUser(() => saveProject(false)), false);
  assert.deepEqual(page.shown.toast, ['Could not save: Could not save /sets/Old.corvessa: No space left on device']);
  assert.equal(editor.unsaved, true);
  assert.equal(editor.projectName, 'Old');
  assert.equal(editor.projectHandle.path, '/sets/Old.corvessa');
});

test('opening by path loads the project and puts it first in the recent list; a bad file changes nothing', async () => {
  files.set('/sets/Mix.corvessa', { bytes: new Uint8Array(await (await encodeProject({ app: 'Corvessa', project: { bpm: 99, tracks: [], clips: [] } })).arrayBuffer()), modified: 1 });
  files.set('/sets/notes.corvessa', { bytes: new TextEncoder().encode('hello'), modified: 1 });
  await asUser(() => openProjectPath('/sets/notes.corvessa'));
  await asUser(() => openProjectPath('/sets/gone.corvessa'));
  assert.deepEqual(page.shown.toast, ['That file is not a Sonavell project', 'That file is not a Sonavell project']);
  assert.equal(state.bpm, 120);
  assert.deepEqual(recentProjects(), []);
  await asUser(() => openProjectPath('/sets/Mix.corvessa'));
  assert.equal(state.bpm, 99);
  assert.equal(editor.projectName, 'Mix');
  assert.equal(editor.projectHandle.path, '/sets/Mix.corvessa');
  assert.deepEqual(recentProjects().map((e) => e.path), ['/sets/Mix.corvessa']);
});

test('Open asks about unsaved changes first; Cancel keeps everything', async () => {
  const opening = openProject();
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.equal(page.element('#saveDlg').hidden, false);
  assert.equal(page.element('#saveTitle').textContent, 'Save changes to \u201cUntitled\u201d?');
  assert.equal(page.element('#saveText').textContent, "You've made changes since this project was last saved. Save them before opening another project?");
  assert.equal(document.activeElement, page.element('#saveYes'));
  page.element('#saveCancel').click();
  await opening;
  assert.equal(page.element('#saveDlg').hidden, true);
  assert.deepEqual(calls, [], 'no dialog was shown');
  const second = openProject();
  await new Promise((resolve) => setTimeout(resolve, 0));
  page.element('#saveDiscard').click();
  await second;
  assert.deepEqual(calls.map((c) => c.command), ['pick_open_file']);
  assert.deepEqual(calls[0].payload, { filterName: 'Sonavell project', extensions: ['corvessa'], kind: 'projects' });
  assert.equal(editor.unsaved, true, "Don't Save and a cancelled dialog keep the changes");
});

test('the recent list: newest first, at most 10, letter case folded, missing files marked and removed', async () => {
  for (let i = 1; i <= 11; i++) {
    files.set(`/home/me/Music/Sets/P${i}.corvessa`, { bytes: new Uint8Array(await (await encodeProject({ app: 'Corvessa', project: {} })).arrayBuffer()), modified: 1 });
    await asUser(() => openProjectPath(`/home/me/Music/Sets/P${i}.corvessa`));
  }
  assert.equal(recentProjects().length, 10);
  assert.equal(recentProjects()[0].path, '/home/me/Music/Sets/P11.corvessa');
  assert.ok(!recentProjects().some((e) => e.path.endsWith('/P1.corvessa')), 'the oldest went');
  files.set('/home/me/Music/Sets/p11.CORVESSA', files.get('/home/me/Music/Sets/P11.corvessa'));
  await asUser(() => openProjectPath('/home/me/Music/Sets/p11.CORVESSA'));
  assert.equal(recentProjects().filter((e) => e.path.toLowerCase().endsWith('p11.corvessa')).length, 1);
  files.delete('/home/me/Music/Sets/P5.corvessa');
  let items = await recentMenuItems();
  const p5 = items.find((item) => item.label?.startsWith('P5'));
  assert.equal(p5.label, 'P5  (not found)');
  assert.equal(p5.key, 'Music\\Sets');
  assert.equal(items[0].label, 'p11', 'newest first');
  assert.deepEqual(items.slice(-2).map((i) => i.label ?? i), ['-', 'Clear the recent list']);
  await p5.run();
  assert.equal(page.shown.toast.at(-1), '"P5" isn\'t at /home/me/Music/Sets/P5.corvessa any more \u2014 removed it from the list');
  assert.ok(!recentProjects().some((e) => e.path.endsWith('/P5.corvessa')));
  await items.at(-1).run();
  assert.equal(page.shown.toast.at(-1), 'Recent list cleared');
  items = await recentMenuItems();
  assert.deepEqual(items, [{ label: 'No recent projects yet \u2014 open or save one', disabled: true }]);
});

test('loading finds songs at their project-folder copy or saved path, never a same-named file of another size', async () => {
  editor.sources.clear();
  files.set('/sets/Mix/b.wav', { bytes: song('b', 30), modified: 3 });
  files.set('/elsewhere/c.wav', { bytes: song('c', 99), modified: 3 });
  files.set('/music/d.wav', { bytes: song('d', 44), modified: 3 });
  const savedSource = (id, name, extra) => ({ id, name, path: name, folder: 'Crate', size: 44, lastModified: 0, bpm: 100, ...extra });
  const document = {
    app: 'Corvessa', project: { tracks: [{ id: 't1' }], clips: ['b', 'c', 'd'].map((id, i) => ({ id: `c${i}`, trackId: 't1', sourceId: `Crate/${id}.wav`, startBeat: i, offset: 0, length: 1, gain: 1 })) },
    sources: [
      savedSource('Crate/b.wav', 'b.wav', { projPath: 'b.wav', absPath: '/gone/b.wav', size: 10 }),
      savedSource('Crate/c.wav', 'c.wav', { absPath: '/elsewhere/c.wav' }),
      savedSource('Crate/d.wav', 'd.wav', { absPath: '/music/d.wav', bpm: 131 }),
    ],
  };
  files.set('/sets/Mix/Mix.corvessa', { bytes: new Uint8Array(await (await encodeProject(document)).arrayBuffer()), modified: 1 });
  await asUser(() => openProjectPath('/sets/Mix/Mix.corvessa'));
  const sourceOf = (clipId) => editor.sources.get(state.clips.find((c) => c.id === clipId).sourceId);
  assert.equal(sourceOf('c0').file.path, '/sets/Mix/b.wav', 'the copy is taken whatever its size');
  assert.equal(sourceOf('c0').folder, 'Mix');
  assert.equal(sourceOf('c1').missing, true, 'a file of another size at the saved path is not the song');
  assert.equal(sourceOf('c2').file.path, '/music/d.wav');
  assert.equal(sourceOf('c2').bpm, 131);
  assert.equal(sourceOf('c2').absPath, '/music/d.wav');
  assert.ok(editor.libOrder.includes(sourceOf('c2').id));
  assert.equal(page.shown.toast.at(-1), 'Opened "Mix" \u2014 1 clip is missing audio');
  const shown = page.shown.status;
  assert.deepEqual(shown.filter((text) => text.includes('Loading audio')), ['Opening project\u2026 \u00b7 Loading audio 1/2\u2026', 'Opening project\u2026 \u00b7 Loading audio 2/2\u2026']);
  assert.equal(shown.at(-1), '', 'every status entry is removed');
});

test('"Save" in the question answers what the save answers: a cancelled dialog stops the caller', async () => {
  for (const [path, expected] of [[null, false], ['/sets/Kept.corvessa', true]]) {
    setDirty(true);
    dialogAnswer = path;
    assert.equal(await answering(page, { '#saveDlg': '#saveYes', ...KEEP_SONGS_IN_PLACE }, () => okToLeave('closing')), expected);
    assert.equal(editor.unsaved, !expected);
  }
  assert.ok(files.has('/sets/Kept.corvessa'));
});

test('the start-up file: opened when leaving is allowed; nothing in a browser, without one, when the host fails or leaving is refused', async () => {
  files.set('/sets/Start.corvessa', { bytes: new Uint8Array(await (await encodeProject({ app: 'Corvessa', project: { bpm: 97, tracks: [], clips: [] } })).arrayBuffer()), modified: 1 });
  const asked = () => calls.filter((c) => c.command === 'startup_file').length;
  startupAnswer = '/sets/Start.corvessa';
  await openStartupFile(null);
  assert.equal(asked(), 0, 'a browser has no start-up file');
  for (const answer of [null, new Error('host down')]) {
    startupAnswer = answer;
    await openStartupFile(desktop);
  }
  assert.equal(asked(), 2);
  assert.equal(calls.some((c) => c.command === 'read_file'), false);
  startupAnswer = '/sets/Start.corvessa';
  await answering(page, { '#saveDlg': '#saveCancel' }, () => openStartupFile(desktop));
  assert.equal(state.bpm, 120, 'Cancel on the unsaved changes keeps the project');
  setDirty(false);
  await asUser(() => openStartupFile(desktop));
  assert.equal(state.bpm, 97);
  assert.equal(editor.projectHandle.path, '/sets/Start.corvessa');
});
