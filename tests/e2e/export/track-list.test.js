// The track list and the cue sheet saved from the editor as downloads (a browser without the
// save picker), byte for byte, and the refusal without markers.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { openEditor, startPageSession } from '../support/browser.js';
import { untilStarted } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

async function loadMarkers(markers) {
  const editor = await openEditor(session, { initScript: () => { delete window.showSaveFilePicker; } });
  await editor.page.goto(session.url + 'index.html');
  await untilStarted(editor.page);
  await editor.page.evaluate(async (list) => {
    const { state, editor: ed } = await import('/app/arrange/model.js');
    Object.assign(state, { bpm: 120, tempos: [], markers: list });
    ed.projectName = 'Mix "live"';
    localStorage.setItem('corvessa:export', JSON.stringify({ name: 'friday' }));
  }, markers);
  return editor;
}

async function save(page, kind) {
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.evaluate(async (k) => (await import('/app/export/track-list-saving.js')).exportTrackList(k), kind),
  ]);
  return { name: download.suggestedFilename(), text: await readFile(await download.path(), 'utf8'), toast: await page.textContent('#toast') };
}

describe('track list and cue sheet', () => {
  // Beats at 120 BPM: 60 is 0:30, 360 is 3:00.
  const MARKERS = [{ id: 'm2', beat: 360, name: '' }, { id: 'm1', beat: 60, name: 'Drop' }];

  test('the cue sheet: Intro first, unnamed markers numbered, quotes made single, the export name', async () => {
    const { page } = await loadMarkers(MARKERS);
    const r = await save(page, 'cue');
    assert.match(r.name, /^Mix .live. - track list\.cue$/);
    assert.equal(r.text, [
      'TITLE "Mix \'live\'"', 'PERFORMER "Morlenko"', 'FILE "friday.wav" WAVE',
      '  TRACK 01 AUDIO', '    TITLE "Intro"', '    INDEX 01 00:00:00',
      '  TRACK 02 AUDIO', '    TITLE "Drop"', '    INDEX 01 00:30:00',
      '  TRACK 03 AUDIO', '    TITLE "Track 3"', '    INDEX 01 03:00:00', '',
    ].join('\r\n'));
    assert.equal(r.toast, 'Saved "Mix "live" - track list.cue" as a download');
  });

  test('the cue sheet names the mix as the open dialog will write it', async () => {
    const cases = [
      ['mp3', 'podcast ep1', 'FILE "podcast ep1.mp3" MP3'],
      ['aiff', 'mix.WAV', 'FILE "mix.aiff" AIFF'],
      ['wav', '  ', 'FILE "sonavell-mix.wav" WAVE'],
    ];
    const { page } = await loadMarkers(MARKERS);
    await page.evaluate(async () => {
      const { state } = await import('/app/arrange/model.js');
      state.tracks = [{ id: 't1', name: 'A', volume: 1, pan: 0, mute: false, solo: false }];
      state.clips = [{ id: 'c1', trackId: 't1', sourceId: 's', startBeat: 0, offset: 0, length: 200, gain: 1 }];
      (await import('/app/export/export-dialog.js')).openExport();
    });
    for (const [format, typed, line] of cases) {
      await page.selectOption('#exFormat', format);
      await page.fill('#exName', typed);
      const r = await save(page, 'cue');
      assert.equal(r.text.split('\r\n')[2], line, `${format}, typed "${typed}"`);
    }
  });

  test('the track list keeps the quotes', async () => {
    const { page } = await loadMarkers(MARKERS);
    const r = await save(page, 'txt');
    assert.equal(r.text, 'Mix "live"\r\n\r\n01. [0:00] Intro\r\n02. [0:30] Drop\r\n03. [3:00] Track 3\r\n');
  });

  test('without markers nothing is saved', async () => {
    const { page } = await loadMarkers([]);
    await page.evaluate(async () => (await import('/app/export/track-list-saving.js')).exportTrackList('txt'));
    assert.equal(await page.textContent('#toast'), 'Add markers first (press M) — each marker becomes a track in the list');
  });
});
