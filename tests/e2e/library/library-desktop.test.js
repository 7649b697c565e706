// The library's desktop roads in Chromium with a fake page API: the host's folder dialog and
// scan, remembered folders in local storage, files read only when needed, and the stems'
// timing file read and written through the host.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageSession } from '../support/browser.js';
import { fakeHostDecoding } from '../support/host-decoding.js';
import { libraryRows, makeLibraryFiles, openLibraryPage, placedClips, rowNames, toastText } from '../support/library.js';

let session, files;
before(async () => {
  files = makeLibraryFiles();
  session = await startPageSession();
});
after(() => session?.close());

// The host: `window.host.folders` maps a folder path to its ScanEntry list, `window.host.texts`
// a path to its text, `window.host.infos` a path to its FileInfo; `window.host.picks` are the
// files its dialog for several files answers. Every call is recorded in `window.host.calls`, its
// arguments in `window.host.asked`.
const FAKE_HOST = () => {
  const decode = (bytes) => new TextDecoder().decode(bytes);
  window.host = { pick: '/music/Mix', picks: [], folders: {}, texts: {}, infos: {}, calls: [], asked: [], saved: {} };
  window.__SHELL__ = Object.freeze({
    core: {
      invoke: async (command, payload, options) => {
        const { host } = window;
        const decoded = await window.__fakeHostDecoding?.(command, payload, options);
        if (decoded !== undefined) return decoded;
        host.calls.push([command, options?.headers?.path ? decodeURIComponent(options.headers.path) : payload?.path ?? payload?.title ?? null]);
        host.asked.push([command, payload]);
        switch (command) {
          case 'pick_folder':
            return host.pick;
          case 'pick_open_files':
            return host.picks;
          case 'file_info':
            return host.infos[payload.path] ?? null;
          case 'scan_folder':
            if (!host.folders[payload.path]) throw `Folder not found: ${payload.path}`;
            return host.folders[payload.path];
          case 'read_file': {
            const bytes = await (await fetch('/fixtures/tone.wav')).arrayBuffer();
            return payload.offset === undefined ? bytes : bytes.slice(payload.offset, payload.offset + payload.length);
          }
          case 'read_text':
            if (!(payload.path in host.texts)) throw `Could not read ${payload.path}: No such file or directory`;
            return host.texts[payload.path];
          case 'save_file':
            host.saved[decodeURIComponent(options.headers.path)] = decode(payload);
            return null;
          default:
            return null;
        }
      },
    },
  });
};

const entry = (dir, rel) => ({ path: `${dir}/${rel}`, rel, name: rel.split('/').pop(), size: 1000, modified: 5000 });

// Gives the host a folder; `analysed` files have a cache entry, so nothing needs reading.
function hostFolder(page, dir, rels, analysed = {}) {
  return page.evaluate(({ dir, rels, analysed, entries }) => {
    window.host.folders[dir] = entries;
    for (const [rel, fields] of Object.entries(analysed)) {
      localStorage.setItem(`corvessa:${rel}|1000|5000`, JSON.stringify({ firstBeat: 0, beatmatch: true, key: null, duration: 1, ...fields }));
    }
  }, { dir, rels, analysed, entries: rels.map((rel) => entry(dir, rel)) });
}

const calls = (page, command) => page.evaluate((c) => window.host.calls.filter(([name]) => name === c).map(([, arg]) => arg), command);
const opened = (page) => page.waitForFunction(() => document.querySelector('#libFolder').dataset.set);
// The library analysis's runs so far, and the wait for the one after them to have ended: what a
// listed folder reads, it has read by then.
const analysisRuns = (page) => page.evaluate(async () => (await import('/app/library/analysis-queue.js')).libraryAnalysis.analyzeGen);
const untilAnalysed = async (page, runsBefore) => {
  await page.evaluate(async () => (window.analysisQueue = await import('/app/library/analysis-queue.js')));
  await page.waitForFunction((before) => window.analysisQueue.libraryAnalysis.analyzeGen > before
    && !document.querySelector('#status').textContent.includes('Detecting tempo and key'), runsBefore);
};

describe('music folders in the desktop program', () => {
  test('the host dialog picks, the scan lists without reading audio, and the folder is remembered', async () => {
    const { page, context, errors } = await openLibraryPage(session, files, { initScript: FAKE_HOST });
    const rels = ['Track 10.mp3', 'track 2.mp3', 'Track 1.wav'];
    await hostFolder(page, '/music/Mix', rels, Object.fromEntries(rels.map((rel) => [rel, { bpm: 120, detectedBpm: 120 }])));
    const runsBefore = await analysisRuns(page);
    await page.click('#btnOpenFolder');
    await opened(page);
    assert.equal(await page.$eval('#libFolder', (el) => el.textContent), '📂 Mix — 3 audio files');
    assert.deepEqual(await rowNames(page), ['Track 1', 'track 2', 'Track 10']);
    assert.deepEqual(await page.evaluate(() => [JSON.parse(localStorage.getItem('corvessa:folders')), localStorage.getItem('corvessa:lastFolder')]),
      [{ Mix: '/music/Mix' }, '/music/Mix']);
    await untilAnalysed(page, runsBefore);
    assert.deepEqual(await calls(page, 'read_file'), [], 'no audio is read for the list');
    await page.locator('#libList .lib-row', { hasText: 'track 2' }).locator('.lib-play').click();
    await page.waitForFunction(() => document.querySelector('#previewAudio').src.startsWith('blob:'));
    assert.deepEqual(await calls(page, 'read_file'), ['/music/Mix/track 2.mp3'], 'a preview reads its file then');

    await page.reload();
    await page.waitForSelector('#btnReopenFolder:not([hidden])');
    assert.equal(await page.textContent('#btnReopenFolder'), '↻ Mix');
    await hostFolder(page, '/music/Mix', rels);
    await page.click('#btnReopenFolder');
    await opened(page);
    assert.deepEqual(await rowNames(page), ['Track 1', 'track 2', 'Track 10']);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a cancelled dialog scans nothing; a folder the host cannot list keeps the list', async () => {
    const { page, context } = await openLibraryPage(session, files, { initScript: FAKE_HOST });
    await hostFolder(page, '/music/Mix', ['a.wav'], { 'a.wav': { bpm: 90, detectedBpm: 90 } });
    await page.click('#btnOpenFolder');
    await opened(page);
    await page.evaluate(() => (window.host.pick = null));
    await page.click('#btnOpenFolder');
    await page.evaluate(() => (window.host.pick = '/music/Gone'));
    await page.click('#btnOpenFolder');
    await page.waitForFunction(() => document.querySelector('#toast').textContent.startsWith('Could not'));
    assert.equal(await toastText(page), 'Could not open the folder: Folder not found: /music/Gone');
    assert.deepEqual(await calls(page, 'scan_folder'), ['/music/Mix', '/music/Gone']);
    assert.deepEqual(await rowNames(page), ['a']);
    assert.equal(await page.$eval('#libFolder', (el) => el.textContent), '📂 Mix — 1 audio files', 'the label\'s wording is the same for one file');
    await context.close();
  });
});

describe('loose files in the desktop program', () => {
  test('"+ Files" takes the host dialog\'s audio files by their paths, and a cancelled dialog adds nothing', async () => {
    const { page, context, errors } = await openLibraryPage(session, files, { initScript: FAKE_HOST });
    await page.evaluate(() => {
      window.host.picks = ['/music/Loose/one.wav', '/music/Loose/gone.wav', '/music/Loose/two.mp3'];
      window.host.infos = { '/music/Loose/one.wav': { size: 1000, modified: 5000 }, '/music/Loose/two.mp3': { size: 2000, modified: 6000 } };
    });
    await page.click('#btnAddFiles');
    await page.waitForFunction(() => document.querySelectorAll('#libList .lib-row').length === 2);
    assert.deepEqual(await rowNames(page), ['one', 'two'], 'a file gone meanwhile is left out');
    const asked = await page.evaluate(() => window.host.asked.filter(([c]) => c === 'pick_open_files').map(([, a]) => a));
    assert.deepEqual(asked, [{ filterName: 'Audio files', extensions: ['mp3', 'wav', 'ogg', 'oga', 'flac', 'm4a', 'aac', 'aif', 'aiff', 'opus', 'webm'], kind: 'songs' }]);
    const kept = await page.evaluate(async () => {
      const { editor } = await import('/app/arrange/model.js');
      const { diskPathOf } = await import('/app/project/document.js');
      return editor.libOrder.map((id) => diskPathOf(editor.sources.get(id)));
    });
    assert.deepEqual(kept, ['/music/Loose/one.wav', '/music/Loose/two.mp3'], 'the library knows where they are');

    // "Import tracks here" asks the same dialog; cancelled, nothing waits to be placed.
    await page.evaluate(async () => {
      window.host.picks = [];
      await (await import('/app/library/picked-files.js')).importTracksAt(4, 0);
    });
    assert.equal(await page.evaluate(async () => (await import('/app/ui/ui.js')).ui.importAt), null);
    assert.equal((await calls(page, 'pick_open_files')).length, 2);
    assert.deepEqual(await rowNames(page), ['one', 'two']);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('files placed in the desktop program', () => {
  test('"Import tracks here" places the host dialog\'s files, each decoded once for its placing and its analysis', async () => {
    const withDecoding = () => {
      window.__fakeHostDecoding.read = async (path) => {
        window.host.decoded.push(path);
        return (await fetch('/fixtures/tone.wav')).arrayBuffer();
      };
    };
    const { page, context, errors } = await openLibraryPage(session, files, { initScript: [fakeHostDecoding, FAKE_HOST, withDecoding] });
    await page.evaluate(async () => {
      window.host.decoded = [];
      window.host.picks = ['/music/Loose/one.mp3', '/music/Loose/two.mp3'];
      window.host.infos = { '/music/Loose/one.mp3': { size: 1000, modified: 5000 }, '/music/Loose/two.mp3': { size: 2000, modified: 6000 } };
      await (await import('/app/library/picked-files.js')).importTracksAt(0, 0);
    });
    const placed = await placedClips(page, 2);
    assert.deepEqual(placed.map(([, , name]) => name), ['one.mp3', 'two.mp3']);
    const analysed = await page.evaluate(async () => {
      const { editor } = await import('/app/arrange/model.js');
      return editor.libOrder.map((id) => editor.sources.get(id)).map((src) => [src.name, src.analyzed, src.detectedBpm != null]);
    });
    assert.deepEqual(analysed, [['one.mp3', true, true], ['two.mp3', true, true]]);
    assert.deepEqual(await page.evaluate(() => window.host.decoded), ['/music/Loose/one.mp3', '/music/Loose/two.mp3']);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('stems in the desktop program', () => {
  test('a stems folder\'s timing file times all its stems; read once', async () => {
    const { page, context } = await openLibraryPage(session, files, { initScript: FAKE_HOST });
    const dir = '/music/Mix/Song (4 stems)';
    const stems = ['Song (4 stems)/bass.wav', 'Song (4 stems)/drums.wav', 'Song (4 stems)/vocals.wav'];
    await hostFolder(page, '/music/Mix', stems, Object.fromEntries(stems.map((rel, i) => [rel, { bpm: 118 + i, detectedBpm: 118 + i }])));
    await page.evaluate((d) => (window.host.texts[`${d}/corvessa.json`] = '\uFEFF{"song": "Song.mp3", "bpm": 101.5, "firstBeat": 0.2}'), dir);
    await page.click('#btnOpenFolder');
    await page.waitForFunction(() => [...document.querySelectorAll('.lib-bpm')].every((el) => el.textContent === '101.5'));
    assert.deepEqual(await calls(page, 'read_text'), [`${dir}/corvessa.json`]);
    assert.deepEqual(await calls(page, 'save_file'), [], 'an existing timing file is kept');
    await context.close();
  });

  test('without a timing file the drums time the folder and the file is written beside them', async () => {
    const { page, context } = await openLibraryPage(session, files, { initScript: FAKE_HOST });
    const dir = '/music/Mix/B (vocals + instrumental) 2';
    const stems = ['B (vocals + instrumental) 2/vocals.wav', 'B (vocals + instrumental) 2/instrumental.wav'];
    await hostFolder(page, '/music/Mix', stems, {
      [stems[0]]: { bpm: 99, detectedBpm: 99, firstBeat: 0.1 },
      [stems[1]]: { bpm: 100, detectedBpm: 100, firstBeat: 0.3 },
    });
    await page.click('#btnOpenFolder');
    await page.waitForFunction((path) => window.host.saved[path], `${dir}/corvessa.json`);
    const saved = await page.evaluate((path) => window.host.saved[path], `${dir}/corvessa.json`);
    assert.equal(saved, JSON.stringify({ song: 'instrumental.wav', bpm: 100, detectedBpm: 100, firstBeat: 0.3, detectedFirstBeat: null, beatMap: null, beatmatch: true }, null, 1));
    assert.deepEqual((await libraryRows(page)).map((r) => r.bpm), ['100.0', '100.0']);
    await context.close();
  });
});
