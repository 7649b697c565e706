// The library panel in Chromium: column sort with its marks, search on the id, "Show matches"
// with its frozen reference, the preview player (autoplay allowed), and the rows' mouse.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageSession } from '../support/browser.js';
import { libraryRows, makeLibraryFiles, openLibraryPage, placedClips, rowNames, toastText } from '../support/library.js';

let session, files;
before(async () => {
  files = makeLibraryFiles();
  session = await startPageSession({ browserArgs: ['--autoplay-policy=no-user-gesture-required'] });
});
after(() => session?.close());

const A_MINOR = { pc: 9, mode: 'minor' };
// Analysed songs of the folder "Set", their analysis taken from the cache as after an earlier run.
const SONGS = [
  ['A/ref.wav', { bpm: 128, key: A_MINOR, duration: 200 }],
  ['A/half.wav', { bpm: 64, key: { pc: 4, mode: 'minor' }, duration: 95 }],
  ['B/fast.wav', { bpm: 136, key: A_MINOR, duration: 301 }],
  ['B/nokey.wav', { bpm: 128, key: null, duration: 50 }],
  ['C/unknown.wav', { bpm: null, detectedBpm: 0, key: null, duration: 61 }],
];

async function openSet() {
  const editor = await openLibraryPage(session, files);
  await editor.page.evaluate(async (songs) => {
    const { loadFileList } = await import('/app/library/file-list.js');
    const bytes = new Uint8Array(16);
    for (const [path, entry] of songs) {
      localStorage.setItem(`corvessa:${path}|16|1000`, JSON.stringify({ detectedBpm: entry.bpm, firstBeat: 0, beatmatch: true, ...entry }));
    }
    loadFileList(songs.map(([path]) => ({ file: new File([bytes], path.split('/').pop(), { lastModified: 1000 }), path })), 'Set');
  }, SONGS);
  return editor;
}

const headingMarks = (page) => page.$$eval('#libHeading [data-sort]', (heads) => heads.map((h) => h.textContent));

describe('rows, sort and search', () => {
  test('rows show tempo, Camelot key with its name, and length; headings sort up, down and off', async () => {
    const { page, context } = await openSet();
    const rows = await libraryRows(page);
    assert.deepEqual(rows.map((r) => [r.name, r.folder, r.key, r.keyTip, r.bpm, r.dur]), [
      ['half', 'A', '9A', 'Em', '64.0', '1:35'], ['ref', 'A', '8A', 'Am', '128.0', '3:20'], ['fast', 'B', '8A', 'Am', '136.0', '5:01'],
      ['nokey', 'B', '', '', '128.0', '0:50'], ['unknown', 'C', '', '', '?', '1:01'],
    ]);
    await page.click('#libHeading [data-sort="bpm"]');
    assert.deepEqual(await rowNames(page), ['half', 'ref', 'nokey', 'fast', 'unknown']);
    assert.deepEqual(await headingMarks(page), ['Name', 'Folder', 'Key', 'BPM▲', 'Length']);
    await page.click('#libHeading [data-sort="bpm"]');
    assert.deepEqual(await rowNames(page), ['fast', 'ref', 'nokey', 'half', 'unknown'], 'unknown tempo stays last');
    assert.deepEqual(await headingMarks(page), ['Name', 'Folder', 'Key', 'BPM▼', 'Length']);
    await page.click('#libHeading [data-sort="bpm"]');
    assert.deepEqual(await rowNames(page), ['half', 'ref', 'fast', 'nokey', 'unknown'], 'the library order again');
    assert.deepEqual(await headingMarks(page), ['Name', 'Folder', 'Key', 'BPM', 'Length']);
    await page.click('#libHeading [data-sort="key"]');
    assert.deepEqual(await rowNames(page), ['ref', 'fast', 'half', 'nokey', 'unknown']);
    await page.click('#libHeading [data-sort="dur"]');
    assert.deepEqual(await rowNames(page), ['nokey', 'unknown', 'half', 'ref', 'fast']);
    await context.close();
  });

  test('search matches the lower-cased id, folder name included; nothing found says so', async () => {
    const { page, context } = await openSet();
    await page.fill('#libSearch', '  B/ ');
    assert.deepEqual(await rowNames(page), ['fast', 'nokey']);
    await page.fill('#libSearch', 'set/a');
    assert.deepEqual(await rowNames(page), ['half', 'ref']);
    await page.fill('#libSearch', 'zzz');
    assert.equal(await page.$eval('#libList', (el) => el.textContent), 'No matches.');
    await context.close();
  });

  test('after a sort and a search a source refresh reaches its own row, and a row is rebuilt with its latest values', async () => {
    const { page, context } = await openSet();
    await page.click('#libHeading [data-sort="bpm"]');
    await page.fill('#libSearch', 'set/a');
    const refresh = (name, change) => page.evaluate(async ([n, c]) => {
      const { editor } = await import('/app/arrange/model.js');
      const { updateLibRow } = await import('/app/library/library-panel.js');
      const src = [...editor.sources.values()].find((s) => s.name.startsWith(n + '.'));
      Object.assign(src, c);
      updateLibRow(src);
    }, [name, change]);
    await refresh('ref', { bpm: 100, error: false });
    await refresh('half', { bpm: 64 });
    const bpms = async () => (await libraryRows(page)).map((r) => [r.name, r.bpm]);
    assert.deepEqual(await bpms(), [['half', '64.0'], ['ref', '100.0']]);
    await refresh('ref', { error: true });
    assert.deepEqual(await bpms(), [['half', '64.0'], ['ref', 'err']]);
    await page.fill('#libSearch', '');
    await refresh('ref', { error: false, bpm: 128 });
    assert.deepEqual((await bpms()).find(([name]) => name === 'ref'), ['ref', '128.0']);
    await page.fill('#libSearch', 'set/a');
    assert.deepEqual(await bpms(), [['half', '64.0'], ['ref', '128.0']], 'the rows built anew show the values of now');
    await context.close();
  });
});

describe('show matches', () => {
  test('the filter keeps the songs that mix with the frozen reference until switched off', async () => {
    const { page, context } = await openSet();
    const button = () => page.$eval('#btnMatches', (b) => [b.classList.contains('on'), b.title]);
    const offTip = 'Show only songs that mix well with the selected song (similar tempo, compatible key)';
    assert.deepEqual(await button(), [false, offTip]);
    await page.click('#btnMatches');
    assert.equal(await toastText(page), 'Select a clip or a library song first, then click Show matches.');
    await page.click('#libList .lib-row >> text=ref');
    assert.equal(await page.$eval('#libList .lib-row.active .lib-name', (el) => el.textContent), 'ref');
    await page.click('#btnMatches');
    assert.equal(await toastText(page), 'Songs that mix with "ref" (128 BPM, 8A)');
    assert.deepEqual(await rowNames(page), ['half', 'ref']);
    assert.deepEqual(await button(), [true, 'Showing songs that mix with "ref". Click to show all.']);
    // another active song does not move the frozen reference
    await page.click('#libList .lib-row >> text=half');
    await page.fill('#libSearch', 'a');
    assert.deepEqual(await rowNames(page), ['half', 'ref']);
    await page.fill('#libSearch', '');
    await page.click('#btnMatches');
    assert.deepEqual(await rowNames(page), ['half', 'ref', 'fast', 'nokey', 'unknown']);
    assert.deepEqual(await button(), [false, offTip]);
    // a reference without tempo or key
    await page.click('#libList .lib-row >> text=unknown');
    await page.click('#btnMatches');
    assert.equal(await toastText(page), 'Songs that mix with "unknown" (? BPM)');
    assert.deepEqual(await rowNames(page), ['unknown']);
    await context.close();
  });
});

async function openPreview() {
  const editor = await openLibraryPage(session, files);
  await editor.page.evaluate(async () => {
    const { addFilesToLibrary } = await import('/app/library/file-list.js');
    const entries = [];
    for (const name of ['tone.wav', 'long.aiff', 'broken.wav']) {
      entries.push({ file: new File([await (await fetch('/fixtures/' + name)).arrayBuffer()], name), path: name });
    }
    addFilesToLibrary(entries);
    window.revoked = [];
    const revoke = URL.revokeObjectURL;
    URL.revokeObjectURL = (url) => { window.revoked.push(url); revoke(url); };
  });
  return editor;
}

describe('preview', () => {
  const player = (page) => page.$eval('#previewAudio', (a) => ({ src: a.src, paused: a.paused, time: a.currentTime }));
  const playButton = (page, name) => page.locator('#libList .lib-row', { hasText: name }).locator('.lib-play');

  test('a file plays and pauses from its row; an AIFF plays as a WAV copy and resumes where it was paused', async () => {
    const { page, context } = await openPreview();
    await playButton(page, 'tone').click();
    await page.waitForFunction(() => !document.querySelector('#previewAudio').paused);
    assert.deepEqual(await playButton(page, 'tone').evaluate((b) => [b.textContent, b.classList.contains('on')]), ['❚❚', true]);
    const toneUrl = (await player(page)).src;
    assert.match(toneUrl, /^blob:/);
    await playButton(page, 'tone').click();
    await page.waitForFunction(() => document.querySelector('#previewAudio').paused);
    assert.equal(await playButton(page, 'tone').textContent(), '▶');

    await playButton(page, 'long').click();
    await page.waitForFunction(() => document.querySelector('#previewAudio').currentTime > 0.4);
    const aiff = await player(page);
    assert.notEqual(aiff.src, toneUrl);
    assert.equal(await page.evaluate(async (url) => (await (await fetch(url)).blob()).type, aiff.src), 'audio/wav');
    assert.deepEqual(await page.evaluate(() => window.revoked), [toneUrl], 'the previous file is let go');
    assert.equal(await page.evaluate(async (url) => fetch(url).then(() => 'fetched', () => 'gone'), toneUrl), 'gone');
    await playButton(page, 'long').click();
    await page.waitForFunction(() => document.querySelector('#previewAudio').paused);
    const pausedAt = (await player(page)).time;
    await playButton(page, 'long').click();
    await page.waitForFunction(() => !document.querySelector('#previewAudio').paused);
    const resumed = await player(page);
    assert.equal(resumed.src, aiff.src, 'the same copy plays on');
    assert.ok(resumed.time >= pausedAt, `resumed at ${resumed.time}, paused at ${pausedAt}`);
    assert.equal(await page.evaluate(async () => (await import('/app/ui/ui.js')).ui.previewSrc.buffer), null, 'the decoded audio is dropped again');
    assert.deepEqual(await page.evaluate(() => window.revoked), [toneUrl], 'pause and resume keep the copy');
    await context.close();
  });

  test('a file the player refuses says so', async () => {
    const { page, context } = await openPreview();
    await playButton(page, 'broken').click();
    await page.waitForFunction(() => document.querySelector('#toast').textContent === 'This file cannot be previewed');
    await context.close();
  });
});

describe('row mouse', () => {
  test('double-click places on a new track at the playhead; the menu offers placing at the cursor, preview and the file actions', async () => {
    const { page, context } = await openPreview();
    await page.evaluate(async () => {
      const { editor, state } = await import('/app/arrange/model.js');
      state.tracks.push({ id: 'a', name: 'A', volume: 1, pan: 0 });
      editor.playhead = 6;
    });
    await page.dblclick('#libList .lib-row >> text=tone');
    assert.deepEqual(await placedClips(page, 1), [[1, 6, 'tone.wav']]);
    await page.dblclick('#libList .lib-row:first-child .lib-play');
    // A later double-click on the same row places its file after anything the first one began.
    await page.dblclick('#libList .lib-row:first-child .lib-name');
    assert.equal((await placedClips(page, 2)).length, 2, 'not from the preview button');
    await page.click('#libList .lib-row >> text=long', { button: 'right' });
    assert.equal(await page.$eval('#libList .lib-row.active .lib-name', (el) => el.textContent), 'long');
    assert.deepEqual(await page.$$eval('#ctxMenu .item', (items) => items.map((item) => item.textContent)),
      ['Add to the timeline at the playhead', 'Preview', 'Show in folder', 'Copy file location']);
    await page.click('#ctxMenu .item >> text=Add to the timeline at the playhead');
    assert.deepEqual((await placedClips(page, 3))[2], [3, 6, 'long.aiff']);
    await context.close();
  });
});
