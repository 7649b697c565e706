// Music folders and drops in a plain browser: the directory picker (a real folder handle of the
// page's private file system), the folder input, remembering across a reload, dropped files and
// folders, placing on the lanes, and stray drops.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startPageSession } from '../support/browser.js';
import { libraryRows, makeLibraryFiles, openLibraryPage, placedClips, rowNames, toastText } from '../support/library.js';

let session, files;
before(async () => {
  files = makeLibraryFiles();
  session = await startPageSession();
});
after(() => session?.close());

// The picker answers the folder "Mix" of the private file system, a cancel, another failure or
// a folder that cannot be listed, as `window.pickerAnswer` says.
const PICKER = () => {
  window.pickerCalls = [];
  window.showDirectoryPicker = async (options) => {
    window.pickerCalls.push(options);
    if (window.pickerAnswer === 'cancel') throw new DOMException('The user aborted a request.', 'AbortError');
    if (window.pickerAnswer === 'blocked') throw new DOMException('Not allowed here', 'SecurityError');
    if (window.pickerAnswer === 'unlistable') return { name: 'Gone', kind: 'directory', values: () => { throw new Error('the folder is gone'); } };
    return (await navigator.storage.getDirectory()).getDirectoryHandle('Mix');
  };
};

// Writes the fixture files into the private file system at the given paths.
function writeTree(page, tree) {
  return page.evaluate(async (entries) => {
    const root = await navigator.storage.getDirectory();
    for (const [path, fixture] of entries) {
      const parts = path.split('/');
      let dir = root;
      for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create: true });
      const bytes = fixture ? await (await fetch('/fixtures/' + fixture)).arrayBuffer() : new TextEncoder().encode('jpeg');
      const writable = await (await dir.getFileHandle(parts.at(-1), { create: true })).createWritable();
      await writable.write(bytes);
      await writable.close();
    }
  }, tree);
}

const folderLabel = (page) => page.$eval('#libFolder', (el) => el.textContent);

describe('music folders in a plain browser', () => {
  test('a picked folder lists its audio files naturally sorted, names as text, and is offered again after a reload', async () => {
    const { page, context, errors } = await openLibraryPage(session, files, { initScript: PICKER });
    await writeTree(page, [['Mix/Track 10.wav', 'tone.wav'], ['Mix/track 2.wav', 'tone.wav'], ['Mix/Sub/Track 1.aiff', 'long.aiff'],
      ['Mix/cover.jpg', null], ['Mix/<img src=x onerror="window.injected=1">.wav', 'tone.wav']]);
    assert.equal(await page.isHidden('#btnReopenFolder'), true, 'nothing remembered yet');
    await page.click('#btnOpenFolder');
    await page.waitForFunction(() => document.querySelector('#libFolder').textContent.includes('Mix'));
    assert.equal(await folderLabel(page), '📂 Mix — 4 audio files');
    assert.deepEqual(await page.evaluate(() => window.pickerCalls), [{ id: 'corvessa-music', mode: 'read' }]);
    const rows = await libraryRows(page);
    assert.deepEqual(rows.map((r) => [r.name, r.folder]),
      [['<img src=x onerror="window.injected=1">', ''], ['Track 1', 'Sub'], ['track 2', ''], ['Track 10', '']]);
    assert.equal(await page.locator('#libList img').count(), 0, 'a name is never markup');
    await page.waitForSelector('#btnReopenFolder', { state: 'hidden' }); // the remembered folder is the one shown
    // the analysis fills in every row
    await page.waitForFunction(() => [...document.querySelectorAll('#libList .lib-bpm')].every((el) => el.textContent !== '…'), null, { timeout: 60000 });
    assert.deepEqual((await libraryRows(page)).map((r) => r.dur), ['0:01', '0:03', '0:01', '0:01']);

    await page.reload();
    await page.waitForFunction(() => document.readyState === 'complete');
    await page.waitForSelector('#btnReopenFolder:not([hidden])');
    assert.deepEqual(await page.$eval('#btnReopenFolder', (b) => [b.textContent, b.title]), ['↻ Mix', 'Reopen the folder "Mix"']);
    assert.equal(await folderLabel(page), 'No folder open');
    await page.click('#btnReopenFolder');
    await page.waitForFunction(() => document.querySelectorAll('#libList .lib-row').length === 4);
    await page.waitForSelector('#btnReopenFolder', { state: 'hidden' });
    assert.equal(await page.evaluate(() => window.injected), undefined);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('File ▸ "Open a music folder…" opens a folder as the library\'s button does', async () => {
    const { page, context, errors } = await openLibraryPage(session, files, { initScript: PICKER });
    await writeTree(page, [['Mix/One.wav', 'tone.wav'], ['Mix/Two.wav', 'tone.wav']]);
    await page.click('#menubar >> text=File');
    const item = page.locator('#ctxMenu > .item', { hasText: 'Open a music folder…' });
    assert.equal(await item.evaluate((el) => el.classList.contains('disabled')), false);
    await item.click();
    await page.waitForFunction(() => document.querySelectorAll('#libList .lib-row').length === 2);
    assert.equal(await folderLabel(page), '📂 Mix — 2 audio files');
    assert.deepEqual(await page.evaluate(() => window.pickerCalls), [{ id: 'corvessa-music', mode: 'read' }]);
    assert.deepEqual(await rowNames(page), ['One', 'Two']);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a cancelled picker does nothing, a refused one opens the folder input, an unlistable folder keeps the list', async () => {
    const { page, context } = await openLibraryPage(session, files, { initScript: PICKER });
    await page.evaluate(() => {
      window.folderInputClicks = 0;
      document.querySelector('#folderInput').click = () => window.folderInputClicks++;
    });
    const clickOpen = async (answer) => {
      await page.evaluate((a) => (window.pickerAnswer = a), answer);
      await page.click('#btnOpenFolder');
    };
    const inputClicks = () => page.evaluate(() => window.folderInputClicks);
    await clickOpen('cancel');
    // The page takes the picker's answer in the same task as it comes.
    await page.waitForFunction(() => window.pickerCalls.length === 1);
    assert.equal(await inputClicks(), 0);
    await clickOpen('blocked');
    await page.waitForFunction(() => window.folderInputClicks > 0);
    assert.equal(await inputClicks(), 1);
    await clickOpen('unlistable');
    await page.waitForFunction(() => document.querySelector('#toast').textContent.startsWith('Could not open'));
    assert.equal(await toastText(page), 'Could not open the folder: the folder is gone');
    assert.equal(await folderLabel(page), 'No folder open');
    assert.equal(await page.$eval('#libList', (el) => el.textContent), 'Open a folder of music, or drag audio files here.');
    await context.close();
  });

  test('the folder input takes the folder\'s name and paths below it', async (t) => {
    const dir = mkdtempSync(join(tmpdir(), 'library-input-'));
    t.after(() => rmSync(dir, { recursive: true, force: true }));
    mkdirSync(join(dir, 'Album', 'CD1'), { recursive: true });
    writeFileSync(join(dir, 'Album', 'CD1', '01.wav'), files['tone.wav']);
    writeFileSync(join(dir, 'Album', 'CD1', 'cover.jpg'), 'jpeg');
    writeFileSync(join(dir, 'Album', '2.wav'), files['tone.wav']);
    const { page, context } = await openLibraryPage(session, files);
    await page.setInputFiles('#folderInput', join(dir, 'Album'));
    await page.waitForFunction(() => document.querySelectorAll('#libList .lib-row').length === 2);
    assert.equal(await folderLabel(page), '📂 Album — 2 audio files');
    assert.deepEqual((await libraryRows(page)).map((r) => [r.name, r.folder]), [['2', ''], ['01', 'CD1']]);
    assert.equal(await page.$eval('#folderInput', (el) => el.value), '', 'the input is cleared');
    await context.close();
  });
});

// Sends a drag over and a drop of `names` (fixture files) to the element at a point. With
// `entries`, every item answers the fake entry tree instead of plain files.
function dropFiles(page, selector, point, names, entries = null) {
  return page.evaluate(async ({ selector, point, names, entries }) => {
    const target = document.querySelector(selector);
    const data = new DataTransfer();
    const toneBytes = await (await fetch('/fixtures/tone.wav')).arrayBuffer();
    for (const name of names) data.items.add(new File([toneBytes], name));
    if (entries) {
      const file = async (name) => new File([toneBytes], name);
      const entryOf = (node) => node.children
        ? { isFile: false, isDirectory: true, name: node.name, createReader() {
          let batches = [node.children.slice(0, 1).map(entryOf), node.children.slice(1).map(entryOf), []];
          return { readEntries: (ok) => setTimeout(() => ok(batches.shift() ?? [])) };
        } }
        : node.broken
          ? { isFile: true, isDirectory: false, name: node.name, file: (ok, fail) => fail(new Error('unreadable')) }
          : { isFile: true, isDirectory: false, name: node.name, file: (ok) => file(node.name).then(ok) };
      const roots = entries.map(entryOf);
      let i = 0;
      DataTransferItem.prototype.webkitGetAsEntry = () => roots[i++] ?? null;
    }
    const rect = target.getBoundingClientRect();
    const at = { clientX: rect.left + point.x, clientY: rect.top + point.y, bubbles: true, cancelable: true, dataTransfer: data };
    target.dispatchEvent(new DragEvent('dragover', at));
    const ghost = (await import('/app/ui/view.js')).view.dropGhost;
    const over = target.classList.contains('drop-over');
    const drop = new DragEvent('drop', at);
    target.dispatchEvent(drop);
    return { ghost, over, prevented: drop.defaultPrevented };
  }, { selector, point, names, entries });
}

describe('drops', () => {
  test('files dropped on the lanes go one after another from the ghost\'s row; the ghost snaps to the grid', async () => {
    const { page, context } = await openLibraryPage(session, files);
    await page.evaluate(async () => {
      const { state } = await import('/app/arrange/model.js');
      const { view } = await import('/app/ui/view.js');
      state.tracks.push({ id: 'first', name: 'Track 1', volume: 1, pan: 0 });
      Object.assign(view, { pxPerBeat: 20, scrollX: 0, scrollY: 0 });
    });
    // 7.4 beats in, on the first row (104 px tall)
    const result = await dropFiles(page, '#laneWrap', { x: 148, y: 30 }, ['a tone.wav', '<b>x</b>.wav', 'notes.txt']);
    assert.deepEqual(result.ghost, { beat: 7, row: 0, beats: 8 });
    assert.equal(result.prevented, true);
    assert.deepEqual(await placedClips(page, 2), [[0, 7, 'a tone.wav'], [1, 7, '<b>x</b>.wav']]);
    assert.deepEqual(await rowNames(page), ['a tone', '<b>x</b>'], 'both are loose files of the library, the name as text');
    assert.equal(await page.locator('#libList b').count(), 0);
    assert.equal(await page.$eval('#libFolder', (el) => el.textContent), '2 audio files');
    assert.equal(await page.evaluate(async () => (await import('/app/ui/view.js')).view.dropGhost), null);
    // far below the tracks the row is the new-track row
    const below = await dropFiles(page, '#laneWrap', { x: 10, y: 300 }, ['c tone.wav']);
    assert.equal(below.ghost.row, 2);
    await context.close();
  });

  test('a dropped folder is read recursively in batches; other files and unreadable entries are left out', async () => {
    const { page, context } = await openLibraryPage(session, files);
    const tree = [{ name: 'Album', children: [
      { name: 'CD1', children: [{ name: '01.flac' }, { name: 'cover.jpg' }, { name: '02.wav', broken: true }] },
      { name: '03.wav' },
    ] }, { name: 'single.mp3' }];
    const result = await dropFiles(page, '#libList', { x: 20, y: 20 }, ['x', 'y'], tree);
    assert.equal(result.over, true, 'the list is highlighted while system files are over it');
    await page.waitForFunction(() => document.querySelectorAll('#libList .lib-row').length === 3);
    assert.deepEqual((await libraryRows(page)).map((r) => [r.name, r.folder]), [['01', 'Album/CD1'], ['03', 'Album'], ['single', '']]);
    assert.equal(await page.$eval('#libList', (el) => el.classList.contains('drop-over')), false);
    await context.close();
  });

  test('a library row dragged to the lanes is placed at the ghost, with a ghost as long as the song', async () => {
    const { page, context } = await openLibraryPage(session, files);
    await page.evaluate(async () => {
      const { addFilesToLibrary } = await import('/app/library/file-list.js');
      const { view } = await import('/app/ui/view.js');
      Object.assign(view, { pxPerBeat: 20, scrollX: 0, scrollY: 0 });
      const bytes = await (await fetch('/fixtures/tone.wav')).arrayBuffer();
      addFilesToLibrary([{ file: new File([bytes], 'tone.wav'), path: 'tone.wav' }]);
    });
    // analysed: one second, so two beats at 120 BPM
    await page.waitForFunction(() => document.querySelector('#libList .lib-dur').textContent === '0:01');
    await page.hover('#libList .lib-row');
    await page.mouse.down();
    await page.hover('#laneWrap', { position: { x: 200, y: 20 } });
    await page.hover('#laneWrap', { position: { x: 205, y: 20 } });
    assert.deepEqual(await page.evaluate(async () => (await import('/app/ui/view.js')).view.dropGhost), { beat: 10, row: 0, beats: 2 });
    await page.mouse.up();
    assert.deepEqual(await placedClips(page, 1), [[0, 10, 'tone.wav']]);
    const after = await page.evaluate(async () => ({ ghost: (await import('/app/ui/view.js')).view.dropGhost, drag: (await import('/app/ui/ui.js')).ui.libDragId }));
    assert.deepEqual(after, { ghost: null, drag: null });
    await context.close();
  });

  test('a stray drop anywhere else is cancelled', async () => {
    const { page, context } = await openLibraryPage(session, files);
    const result = await dropFiles(page, '#transport', { x: 5, y: 5 }, ['tone.wav']);
    assert.equal(result.prevented, true);
    assert.equal(await page.evaluate(() => location.pathname), '/index.html');
    assert.deepEqual(await rowNames(page), []);
    await context.close();
  });

  test('"Import tracks here" puts the first file on the clicked row only while it is free', async () => {
    const { page, context } = await openLibraryPage(session, files);
    await page.evaluate(async () => {
      const { state, editor } = await import('/app/arrange/model.js');
      editor.sources.set('busy', { id: 'busy', name: 'busy.wav', bpm: 120, beatmatch: false, firstBeat: 0 });
      state.tracks.push({ id: 'a', name: 'A', volume: 1, pan: 0 }, { id: 'b', name: 'B', volume: 1, pan: 0 });
      // on B a clip starts 3.5 beats after beat 8, inside the bar from there
      state.clips.push({ id: 'k', trackId: 'b', sourceId: 'busy', startBeat: 11.5, offset: 0, length: 1, gain: 1 });
      document.querySelector('#filesInput').click = () => {};
      (await import('/app/library/picked-files.js')).importTracksAt(8, 1);
    });
    await page.setInputFiles('#filesInput', [
      { name: 'one.wav', mimeType: 'audio/wav', buffer: files['tone.wav'] },
      { name: 'two.wav', mimeType: 'audio/wav', buffer: files['tone.wav'] },
    ]);
    assert.deepEqual((await placedClips(page, 3)).slice(1), [[2, 8, 'one.wav'], [3, 8, 'two.wav']]);
    await page.evaluate(async () => (await import('/app/library/picked-files.js')).importTracksAt(7, 0));
    await page.setInputFiles('#filesInput', [{ name: 'three.wav', mimeType: 'audio/wav', buffer: files['tone.wav'] }]);
    assert.deepEqual((await placedClips(page, 4))[3], [0, 7, 'three.wav'], 'track A is free there');
    await page.evaluate(async () => (await import('/app/library/picked-files.js')).importTracksAt(5, 0));
    await page.click('#btnAddFiles');
    assert.equal(await page.evaluate(async () => (await import('/app/ui/ui.js')).ui.importAt), null, '"+ Files" places nothing');
    await context.close();
  });
});
