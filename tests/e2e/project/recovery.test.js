// Unsaved work in the page: the recovered project, what removes the autosave copy, New project,
// a full storage and the browser's leave-page warning.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { untilStarted } from '../support/arrangement.js';
import { pickerScript } from '../support/pickers.js';
import { fakeHostDecoding } from '../support/host-decoding.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

const KEY = 'corvessa:autosave';
const TRACK = { id: 't1', name: 'Lead', color: '#4fb3ff', height: 104, volume: 1, pan: 0 };
const CLIP = { id: 'c2', trackId: 't1', sourceId: 's1', startBeat: 4, offset: 0, length: 8, gain: 1 };

// A fake host page API recording [command, path] of every call; the start-up file is `startup`.
function fakeShell(startup) {
  window.__invoked = [];
  const answers = { startup_file: startup, pick_save_path: null };
  window.__SHELL__ = {
    core: {
      invoke: (command, payload, options) => {
        window.__invoked.push([command, payload?.path ?? (options?.headers?.path && decodeURIComponent(options.headers.path)) ?? null]);
        return Promise.resolve(answers[command] ?? null);
      },
    },
  };
}

function seedOnce(key, value) {
  if (sessionStorage.getItem('seeded')) return;
  sessionStorage.setItem('seeded', '1');
  localStorage.setItem(key, value);
}

const copy = (fields) => JSON.stringify({
  at: Date.now() - 90000, name: 'Gig', path: '/sets/Gig.corvessa',
  data: { app: 'Corvessa', version: 1, project: { bpm: 97, beatsPerBar: 4, tracks: [TRACK], clips: [CLIP], tempos: [], markers: [], regions: [] }, view: {}, sources: [] },
  ...fields,
});

const stored = (page) => page.evaluate((key) => localStorage.getItem(key), KEY);
const invoked = (page, command) => page.evaluate((c) => window.__invoked.filter(([name]) => name === c).map(([, path]) => path), command);

// The page's own visibility listener, as when the window is minimised or the tab left.
const hidePage = (page) => page.evaluate(() => {
  Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
  delete document.visibilityState;
});

async function editorWithChanges(initScript) {
  const editor = await openEditor(session, { initScript });
  await editor.page.goto(session.url + 'index.html');
  await untilStarted(editor.page);
  await editor.page.evaluate(async ([track, clip]) => {
    const { state } = await import('./app/arrange/model.js');
    const { pushUndo } = await import('./app/arrange/undo.js');
    pushUndo();
    Object.assign(state, { tracks: [track], clips: [clip] });
  }, [TRACK, CLIP]);
  return editor;
}

test('Recover brings the copy back unsaved, asks before the start-up file replaces it, and Ctrl+S writes to its file', async () => {
  const { page, errors, context } = await openEditor(session, { initScript: `(${fakeShell})('/sets/Other.corvessa'); (${seedOnce})(${JSON.stringify(KEY)}, ${JSON.stringify(copy())});` });
  await page.goto(session.url + 'index.html');
  await page.locator('#recoverDlg').waitFor({ state: 'visible' });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'recoverYes');
  const before = JSON.parse(await stored(page)).at;
  await page.click('#recoverYes');
  await page.locator('#saveDlg').waitFor({ state: 'visible' });
  assert.equal(await page.locator('#saveTitle').textContent(), 'Save changes to \u201cGig\u201d?');
  assert.equal(await page.locator('#saveText').textContent(), "You've made changes since this project was last saved. Save them before opening another project?");
  assert.equal(await page.locator('#toast').textContent(), 'Recovered \u201cGig\u201d \u2014 press Ctrl+S to save it');
  assert.equal(await page.title(), '\u2022 Gig \u2014 Sonavell');
  const recovered = await page.evaluate(async () => {
    const { state } = await import('./app/arrange/model.js');
    return { bpm: state.bpm, clips: state.clips.map((c) => [c.id, c.startBeat]), tracks: state.tracks.map((t) => t.name) };
  });
  assert.deepEqual(recovered, { bpm: 97, clips: [['c2', 4]], tracks: ['Lead'] });
  assert.ok(JSON.parse(await stored(page)).at > before, 'a fresh copy of the recovered work is written at once');

  await page.click('#saveCancel');
  // The answer is taken when the question closes; the start-up file would be asked for then.
  await page.locator('#saveDlg').waitFor({ state: 'hidden' });
  assert.deepEqual(await invoked(page, 'read_file'), [], 'the start-up file stays closed after Cancel');
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => !document.title.startsWith('\u2022'));
  assert.deepEqual(await invoked(page, 'save_file'), ['/sets/Gig.corvessa']);
  assert.deepEqual(await invoked(page, 'pick_save_path'), [], 'no save dialog');
  assert.equal(await stored(page), null, 'the save removed the copy');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a copy that cannot be loaded still leaves the editor ready and unsaved, and says why', async () => {
  const broken = JSON.stringify({ at: Date.now(), name: 'Odd', path: null, data: { app: 'Other', project: {} } });
  const { page, errors, context } = await openEditor(session, { initScript: `(${seedOnce})(${JSON.stringify(KEY)}, ${JSON.stringify(broken)});` });
  await page.goto(session.url + 'index.html');
  await page.locator('#recoverDlg').waitFor({ state: 'visible' });
  await page.click('#recoverYes');
  await page.waitForFunction(() => document.querySelector('#toast').textContent.startsWith('Could not recover'));
  assert.equal(await page.locator('#toast').textContent(), 'Could not recover: That file is not a Sonavell project');
  assert.equal(await page.title(), '\u2022 Untitled \u2014 Sonavell');
  assert.deepEqual(errors, []);
  await context.close();
});

// A desktop program whose "+ Files" dialog answers one song on disk: its information, its bytes
// (a second of a quiet tone) and their decoding; every call recorded in __invoked.
function songOnDisk(path) {
  const rate = 8000;
  const wav = new DataView(new ArrayBuffer(44 + rate * 2));
  const text = (at, t) => [...t].forEach((ch, i) => wav.setUint8(at + i, ch.charCodeAt(0)));
  text(0, 'RIFF'); wav.setUint32(4, 36 + rate * 2, true); text(8, 'WAVE'); text(12, 'fmt ');
  wav.setUint32(16, 16, true); wav.setUint16(20, 1, true); wav.setUint16(22, 1, true); wav.setUint32(24, rate, true);
  wav.setUint32(28, rate * 2, true); wav.setUint16(32, 2, true); wav.setUint16(34, 16, true); text(36, 'data');
  wav.setUint32(40, rate * 2, true);
  for (let i = 0; i < rate; i++) wav.setInt16(44 + i * 2, Math.round(2000 * Math.sin(i * 0.3)), true);
  window.__fakeHostDecoding.read = async (asked) => (asked === path ? wav.buffer.slice(0) : Promise.reject(`no file ${asked}`));
  window.__invoked = [];
  window.__SHELL__ = {
    core: {
      invoke: async (command, payload, options) => {
        const decoded = await window.__fakeHostDecoding(command, payload, options);
        if (decoded !== undefined) return decoded;
        window.__invoked.push([command, payload?.path ?? null]);
        if (command === 'pick_open_files') return [path];
        if (command === 'file_info') return payload.path === path ? { size: wav.byteLength, modified: 5000 } : null;
        if (command === 'read_file' && payload.path === path) {
          return payload.offset === undefined ? wav.buffer.slice(0) : wav.buffer.slice(payload.offset, payload.offset + payload.length);
        }
        return null;
      },
    },
  };
}

test('a song added with "+ Files" in the desktop program is found again by its path when its work is recovered', async () => {
  const SONG = '/music/Loose/Song.wav';
  const initScript = [fakeHostDecoding, `(${songOnDisk})(${JSON.stringify(SONG)})`];
  const first = await openEditor(session, { initScript });
  await first.page.goto(session.url + 'index.html');
  await untilStarted(first.page);
  await first.page.click('#btnAddFiles');
  await first.page.locator('#libList .lib-row', { hasText: 'Song' }).dblclick();
  await first.page.evaluate(async () => (window.model = await import('./app/arrange/model.js')));
  await first.page.waitForFunction(() => window.model.state.clips.length === 1);
  await hidePage(first.page);
  const copied = await stored(first.page);
  await first.context.close();

  // The next start finds the copy the run that did not close left behind.
  const second = await openEditor(session, { initScript: [...initScript, `(${seedOnce})(${JSON.stringify(KEY)}, ${JSON.stringify(copied)})`] });
  const { page, errors } = second;
  await page.goto(session.url + 'index.html');
  await page.locator('#recoverDlg').waitFor({ state: 'visible' });
  await page.click('#recoverYes');
  await page.waitForFunction(() => document.querySelector('#toast').textContent.startsWith('Recovered'));
  assert.equal(await page.locator('#locateDlg').isHidden(), true, 'the song is not asked for');
  const found = await page.evaluate(async () => {
    const { editor, state } = await import('./app/arrange/model.js');
    const { diskPathOf } = await import('./app/project/document.js');
    return state.clips.map((clip) => diskPathOf(editor.sources.get(clip.sourceId)));
  });
  assert.deepEqual(found, [SONG]);
  assert.deepEqual(errors, []);
  await second.context.close();
});

test('saving, opening a project and New project each remove the copy', async () => {
  const cases = {
    save: async (page) => page.click('#btnSave'),
    'new project': async (page) => {
      await page.click('#btnNew');
      await page.click('#saveDiscard');
    },
    open: async (page) => {
      await page.evaluate(() => { window.nextOpenName = 'Kept.corvessa'; });
      await page.click('#btnOpenProj');
      await page.click('#saveDiscard');
    },
  };
  for (const [name, act] of Object.entries(cases)) {
    const { page, errors, context } = await editorWithChanges(pickerScript());
    // A project to open: saved first, then changed again.
    await page.evaluate(() => { window.nextSaveName = 'Kept.corvessa'; });
    await page.click('#btnSave');
    await page.waitForFunction(() => !document.title.startsWith('\u2022'));
    await page.evaluate(async () => (await import('./app/project/unsaved.js')).setDirty(true));
    await hidePage(page);
    assert.ok(await stored(page), `${name}: hiding the page wrote a copy`);
    await act(page);
    await page.waitForFunction(() => !document.title.startsWith('\u2022'));
    assert.equal(await stored(page), null, name);
    assert.deepEqual(errors, [], name);
    await context.close();
  }
});

test('New project empties the arrangement but keeps zoom, snap, stretch mode, metronome and library; Cancel keeps it all', async () => {
  const { page, errors, context } = await editorWithChanges();
  const setUp = await page.evaluate(async () => {
    const { editor, state } = await import('./app/arrange/model.js');
    const { view } = await import('./app/ui/view.js');
    Object.assign(state, { bpm: 140, beatsPerBar: 3, markers: [{ id: 'm5', beat: 2, name: 'Drop' }], master: { volume: 0.5, limiter: false } });
    Object.assign(editor.loop, { on: true, start: 4, end: 12 });
    Object.assign(editor, { snapMode: 'bar', stretchMode: 'resample', metronomeOn: true, playhead: 9, projectName: 'Gig', projectCopyMedia: true });
    document.querySelector('#stretchSelect').value = 'resample';
    editor.libOrder.push('lib/a.wav');
    editor.selection.add('c2');
    Object.assign(view, { pxPerBeat: 77, scrollX: 300 });
    view.viewHistory.push({ pxPerBeat: 40, scrollX: 0 });
    return state.clips.length;
  });
  assert.equal(setUp, 1);
  const snapshot = () => page.evaluate(async () => {
    const { editor, state } = await import('./app/arrange/model.js');
    const { view } = await import('./app/ui/view.js');
    const { redoStack, undoStack } = await import('./app/arrange/undo.js');
    return {
      bpm: state.bpm, beatsPerBar: state.beatsPerBar, tracks: state.tracks.length, clips: state.clips.length, markers: state.markers.length,
      master: state.master, loop: { ...editor.loop }, playhead: editor.playhead, selection: editor.selection.size, name: editor.projectName,
      copyMedia: editor.projectCopyMedia, history: view.viewHistory.length, scrollX: view.scrollX, undo: undoStack.length + redoStack.length,
      kept: [view.pxPerBeat, editor.snapMode, editor.metronomeOn, editor.libOrder.length],
      stretch: [editor.stretchMode, document.querySelector('#stretchSelect').value],
      bpmShown: document.querySelector('#bpmInput').value, loopShown: document.querySelector('#btnLoop').classList.contains('on'),
    };
  });
  const before = await snapshot();
  assert.ok(before.undo > 0);
  await page.click('#btnNew');
  assert.equal(await page.locator('#saveText').textContent(), "You've made changes since this project was last saved. Save them before starting a new project?");
  await page.click('#saveCancel');
  assert.deepEqual(await snapshot(), before, 'Cancel changes nothing');
  await page.click('#btnNew');
  await page.click('#saveDiscard');
  await page.waitForFunction(() => document.title === 'Untitled \u2014 Sonavell');
  const after = await snapshot();
  assert.deepEqual(after, {
    bpm: 120, beatsPerBar: 4, tracks: 0, clips: 0, markers: 0, master: { volume: 1, limiter: true },
    loop: { on: false, start: 0, end: 8 }, playhead: 0, selection: 0, name: 'Untitled', copyMedia: false, history: 0, scrollX: 0,
    undo: 0, kept: [77, 'bar', true, 1], stretch: ['resample', 'resample'], bpmShown: '120', loopShown: false,
  });
  assert.deepEqual(errors, []);
  await context.close();
});

test('a full storage skips the copy and tells the user once', async () => {
  const { page, errors, context } = await editorWithChanges();
  // Fills the real storage to the last few bytes, so the browser's own quota refuses the copy.
  await page.evaluate(() => {
    let n = 0;
    for (let size = 1 << 22; size >= 16; size >>= 1) {
      for (;;) {
        try {
          localStorage.setItem(`filler${n++}`, 'x'.repeat(size));
        } catch {
          break;
        }
      }
    }
  });
  await hidePage(page);
  assert.equal(await stored(page), null);
  assert.equal(await page.locator('#toast').textContent(), 'Autosave failed: there is no room to keep a copy \u2014 save the project to keep your changes');
  await page.evaluate(() => { document.querySelector('#toast').textContent = ''; });
  await hidePage(page);
  assert.equal(await page.locator('#toast').textContent(), '', 'said once per page life');
  assert.deepEqual(errors, []);
  await context.close();
});

test('leaving the page with unsaved changes raises the browser\u2019s warning, and only then', async () => {
  for (const [unsaved, warns] of [[true, true], [false, false]]) {
    const { page, context } = await editorWithChanges();
    if (!unsaved) await page.evaluate(async () => (await import('./app/project/unsaved.js')).setDirty(false));
    const dialogs = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.type());
      dialog.dismiss();
    });
    // The browser warns only about a page the user has touched.
    await page.click('#timeline', { position: { x: 5, y: 5 } });
    await page.close({ runBeforeUnload: true });
    // The warning comes a moment after, many moments on a loaded machine; none is waited for 0.3 s.
    const deadline = Date.now() + (warns ? 30000 : 300);
    while (dialogs.length === 0 && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 50));
    assert.deepEqual(dialogs, warns ? ['beforeunload'] : [], `unsaved: ${unsaved}`);
    await context.close();
  }
});
