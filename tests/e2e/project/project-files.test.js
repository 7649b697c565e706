// Saving and opening projects in a plain browser: through the save and open pickers, as a
// download when picked files refuse writing, and through the hidden file input.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { openEditor, startPageSession } from '../support/browser.js';
import { pickedFile, pickerScript } from '../support/pickers.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

async function editorWith(pickerOptions) {
  const editor = await openEditor(session, { initScript: pickerScript(pickerOptions) });
  editor.page.on('dialog', (dialog) => dialog.accept());
  await editor.page.goto(session.url + 'index.html');
  await editor.page.waitForFunction(() => document.title.endsWith('Sonavell') && document.readyState === 'complete');
  await editor.page.evaluate(async () => {
    const { state } = await import('./app/arrange/model.js');
    const { pushUndo } = await import('./app/arrange/undo.js');
    pushUndo();
    Object.assign(state, { bpm: 133, tracks: [{ id: 't1', name: 'Lead', color: '#4fb3ff', height: 104, volume: 1, pan: 0 }],
      clips: [{ id: 'c2', trackId: 't1', sourceId: 'x.wav', startBeat: 4, offset: 0, length: 8, gain: 1 }],
      markers: [{ id: 'm3', beat: 2, name: 'Verse' }] });
  });
  return editor;
}

const arrangement = (page) => page.evaluate(async () => {
  const { state } = await import('./app/arrange/model.js');
  return { bpm: state.bpm, tracks: state.tracks.map((t) => t.name), clips: state.clips.map((c) => [c.id, c.startBeat]), markers: state.markers.length };
});
async function chooseFile(page, file) {
  const chooser = page.waitForEvent('filechooser');
  await page.click('#btnOpenProj');
  await (await chooser).setFiles(file);
}

const toastText = (page) => page.locator('#toast').textContent();

test('Save writes the headed, compressed file through the picker; the next Save reuses it; Open brings it back', async () => {
  const { page, errors, context } = await editorWith({});
  assert.equal(await page.title(), '\u2022 Untitled \u2014 Sonavell');
  assert.equal(await page.locator('#projName').textContent(), 'Untitled \u2022');
  await page.evaluate(() => { window.nextSaveName = 'Live Set.corvessa'; });
  await page.click('#btnSave');
  await page.waitForFunction(() => !document.title.startsWith('\u2022'));
  assert.equal(await toastText(page), 'Saved "Live Set.corvessa"');
  assert.equal(await page.title(), 'Live Set \u2014 Sonavell');
  const calls = await page.evaluate(() => window.pickerCalls);
  assert.deepEqual(calls, [['save', 'Untitled.corvessa', 'corvessa-project',
    [{ description: 'Sonavell project', accept: { 'application/x-corvessa': ['.corvessa'] } }]]]);
  const bytes = await pickedFile(page, 'Live Set.corvessa');
  assert.equal(bytes.subarray(0, 8).toString(), 'CORVESSA');
  assert.deepEqual([...bytes.subarray(8, 12)], [1, 1, 0, 0]);

  await page.evaluate(async () => (await import('./app/project/unsaved.js')).setDirty(true));
  await page.click('#btnSave');
  await page.waitForFunction(() => !document.title.startsWith('\u2022'));
  assert.equal((await page.evaluate(() => window.pickerCalls)).length, 1, 'no second dialog');

  await page.evaluate(async () => {
    const { state } = await import('./app/arrange/model.js');
    state.bpm = 90;
    state.clips = [];
    window.nextOpenName = 'Live Set.corvessa';
  });
  await page.click('#btnOpenProj');
  await page.evaluate(async () => {
    const { state } = await import('./app/arrange/model.js');
    while (state.clips.length !== 1) await new Promise((resolve) => setTimeout(resolve, 20));
  });
  assert.deepEqual(await arrangement(page), { bpm: 133, tracks: ['Lead'], clips: [['c2', 4]], markers: 1 });
  assert.equal(await toastText(page), 'Opened "Live Set" \u2014 1 clip is missing audio');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a picked file that refuses writing is removed, and this and every later save downloads', async () => {
  const { page, errors, context } = await editorWith({ refuseWrites: true });
  const firstDownload = page.waitForEvent('download');
  await page.click('#btnSave');
  const download = await firstDownload;
  assert.equal(download.suggestedFilename(), 'Untitled.corvessa');
  const saved = await readFile(await download.path());
  assert.equal(saved.subarray(0, 8).toString(), 'CORVESSA');
  await page.waitForFunction(() => document.querySelector('#toast').textContent.includes('download'));
  assert.equal(await toastText(page), 'Saved "Untitled.corvessa" as a download');
  assert.deepEqual(await page.evaluate(() => window.removed), ['Untitled.corvessa']);
  const second = page.waitForEvent('download');
  await page.click('#btnSave');
  await second;
  assert.equal((await page.evaluate(() => window.pickerCalls)).length, 1, 'no picker once writes were refused');
  assert.deepEqual(errors, []);
  await context.close();
});

test('without an open picker the file input opens old headerless files; other files are refused untouched', async () => {
  const { page, errors, context } = await editorWith({ openPicker: false });
  const old = JSON.stringify({ app: 'Corvessa', version: 1, project: { bpm: 101, tracks: [], clips: [] } });
  await page.evaluate(async () => (await import('./app/project/unsaved.js')).setDirty(false));
  await chooseFile(page, { name: 'notes.corvessa', mimeType: 'text/plain', buffer: Buffer.from('shopping list') });
  await page.waitForFunction(() => document.querySelector('#toast').textContent !== '');
  assert.equal(await toastText(page), 'That file is not a Sonavell project');
  assert.deepEqual(await arrangement(page), { bpm: 133, tracks: ['Lead'], clips: [['c2', 4]], markers: 1 });
  await chooseFile(page, { name: 'Old Mix.corvessa.json', mimeType: 'application/json', buffer: Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(old)]) });
  await page.evaluate(async () => {
    const { state } = await import('./app/arrange/model.js');
    while (state.bpm !== 101) await new Promise((resolve) => setTimeout(resolve, 20));
  });
  assert.equal(await page.title(), 'Old Mix \u2014 Sonavell');
  assert.equal(await page.locator('#projName').getAttribute('title'), 'Saved');
  assert.deepEqual(errors, []);
  await context.close();
});
