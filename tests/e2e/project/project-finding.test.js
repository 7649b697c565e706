// Opening projects whose songs must be found again, in Chromium: the desktop roads with a fake
// page API (the library, the project-folder copy, the saved path, generated media, remembered
// folders, the locate dialog and a later re-find), and remembered folders in a plain browser.
import { describe, test } from 'node:test';
import { fakeHostDecoding } from '../support/host-decoding.js';
import assert from 'node:assert/strict';
import { libraryTestSession, openLibraryPage, toastText } from '../support/library.js';

const shared = libraryTestSession();
const opening = (initScript) => openLibraryPage(shared.session, shared.files, { initScript: [fakeHostDecoding, initScript] });

// The host: `infos` answers file_info by path, `folders` scan_folder, `files` read_file and
// decode_audio (any other path reads the test tone), `stems` the paths stem_by_path has,
// `picks` the folder dialog's next answers. Every call but decoding's is recorded in `calls`.
const FAKE_HOST = () => {
  window.host = { infos: {}, folders: {}, files: {}, stems: [], picks: [], calls: [] };
  const tone = async () => (await fetch('/fixtures/tone.wav')).arrayBuffer();
  window.__fakeHostDecoding.read = async (path) => (await (window.host.files[path] ?? tone())).slice(0);
  window.__SHELL__ = Object.freeze({
    core: {
      invoke: async (command, payload, options) => {
        const decoded = await window.__fakeHostDecoding(command, payload, options);
        if (decoded !== undefined) return decoded;
        const { host } = window;
        host.calls.push([command, payload?.path ?? null]);
        switch (command) {
          case 'file_info':
            return host.infos[payload.path] ?? null;
          case 'scan_folder':
            if (!host.folders[payload.path]) throw `Folder not found: ${payload.path}`;
            return host.folders[payload.path];
          case 'pick_folder':
            return host.picks.shift() ?? null;
          case 'read_file': {
            const bytes = await (host.files[payload.path] ?? tone());
            return payload.offset === undefined ? bytes : bytes.slice(payload.offset, payload.offset + payload.length);
          }
          case 'read_text':
            throw `Could not read ${payload.path}: No such file or directory`;
          case 'stem_by_path':
            if (!host.stems.includes(payload.path)) throw 'That file is not in the stems folder';
            return tone();
          default:
            return null;
        }
      },
    },
  });
};

const TONE_SIZE = () => shared.files['tone.wav'].length;

const savedSource = (id, name, fields = {}) => ({
  id, name, path: name, folder: 'Crate', size: TONE_SIZE(), lastModified: 5, serverPath: null, bpm: 124, detectedBpm: 124,
  firstBeat: 0.25, detectedFirstBeat: 0.25, markA: null, beatmatch: true, duration: 1, beatMap: null, key: null, stemOf: null,
  loopKind: null, absPath: null, projPath: null, ...fields,
});

// A project playing each saved source in one clip (two for the first).
const projectOf = (sources) => ({
  app: 'Corvessa', version: 1, copyMedia: false,
  project: {
    bpm: 124, tracks: [{ id: 't1', name: 'Songs', height: 104, volume: 1, pan: 0 }],
    clips: [sources[0], ...sources].map((s, i) => ({ id: `c${i + 1}`, trackId: 't1', sourceId: s.id, startBeat: i * 4, offset: 0, length: 1, gain: 1 })),
  },
  sources,
});

const scanEntry = (dir, rel, size = TONE_SIZE()) => ({ path: `${dir}/${rel}`, rel, name: rel.split('/').pop(), size, modified: 9 });

// Starts opening the project file at `path` through the host; `window.openDone` is set when done.
const startOpening = (page, path, document) => page.evaluate(async ({ path, document }) => {
  const { encodeProject } = await import('/app/project/codec.js');
  window.host.files[path] = await (await encodeProject(document)).arrayBuffer();
  const { openProjectPath } = await import('/app/project/project-files.js');
  openProjectPath(path).then(() => (window.openDone = true));
}, { path, document });
// Fails after Playwright's usual wait rather than hanging on a dialog nobody answers.
const opened = (page) => page.waitForFunction(() => window.openDone);

const served = (page) => page.evaluate(async () => {
  const { editor, state } = await import('/app/arrange/model.js');
  return state.clips.map((clip) => {
    const src = editor.sources.get(clip.sourceId);
    return { id: src.id, path: src.file?.path ?? null, folder: src.folder, missing: !!src.missing, bpm: src.bpm, firstBeat: src.firstBeat, decoded: !!src.buffer };
  });
});
const calls = (page, command) => page.evaluate((c) => window.host.calls.filter(([name]) => name === c).map(([, arg]) => arg), command);
const listed = (page) => page.$$eval('#locList li', (rows) => rows.map((row) => row.textContent));
const hostSet = (page, key, value) => page.evaluate(([k, v]) => Object.assign(window.host[k], v), [key, value]);

describe('finding a project\'s songs in the desktop program', () => {
  test('every road that needs no question: the library, the copy beside the project, the saved path, generated media and a remembered folder', async () => {
    const { page, context, errors } = await opening(FAKE_HOST);
    await hostSet(page, 'folders', { '/music/Crate': [scanEntry('/music/Crate', 'known.wav')], '/music/Moved': [scanEntry('/music/Moved', 'elsewhere/moved.wav', 77)] });
    await hostSet(page, 'picks', ['/music/Crate']);
    await page.click('#btnOpenFolder');
    await page.waitForFunction(() => document.querySelector('#libFolder').dataset.set);
    await page.evaluate(() => {
      const folders = JSON.parse(localStorage.getItem('corvessa:folders'));
      localStorage.setItem('corvessa:folders', JSON.stringify({ ...folders, Moved: '/music/Moved' }));
    });
    const stem = '/stems/Song (4 stems)/vocals.wav';
    await hostSet(page, 'infos', {
      '/sets/Gig/copy.wav': { size: 3, modified: 1 }, // a copy is taken whatever its size
      '/disk/abs.wav': { size: TONE_SIZE(), modified: 1 },
      '/disk/moved.wav': { size: 12, modified: 1 }, // another file of that name now: not taken
    });
    await hostSet(page, 'stems', [stem]);
    await startOpening(page, '/sets/Gig/Gig.corvessa', projectOf([
      savedSource('Crate/known.wav', 'known.wav', { bpm: 131 }),
      savedSource('Crate/copy.wav', 'copy.wav', { projPath: 'copy.wav', absPath: '/disk/copy.wav' }),
      savedSource('Crate/abs.wav', 'abs.wav', { absPath: '/disk/abs.wav', bpm: 99.5 }),
      savedSource('Moved/sub/moved.wav', 'moved.wav', { path: 'sub/moved.wav', folder: 'Moved', absPath: '/disk/moved.wav' }),
      savedSource('Song (4 stems)/vocals.wav', 'vocals.wav', { path: 'Song (4 stems)/vocals.wav', folder: null, serverPath: stem, stemOf: '/stems/Song (4 stems)' }),
    ]));
    await opened(page);
    assert.equal(await toastText(page), 'Opened "Gig"');
    assert.equal(await page.isHidden('#locateDlg'), true, 'nothing to ask');
    const [known, , copy, abs, moved, vocals] = await served(page);
    assert.deepEqual([known.path, known.bpm], ['/music/Crate/known.wav', 131], 'the library\'s song, with the project\'s tempo');
    assert.deepEqual([copy.path, copy.folder], ['/sets/Gig/copy.wav', 'Gig']);
    assert.deepEqual([abs.path, abs.bpm], ['/disk/abs.wav', 99.5]);
    assert.deepEqual([moved.path, moved.folder], ['/music/Moved/elsewhere/moved.wav', 'Moved'], 'found by name alone in the remembered folder of its name');
    assert.deepEqual([vocals.missing, vocals.path, vocals.id], [false, null, 'Song (4 stems)/vocals.wav']);
    assert.ok([known, copy, abs, moved, vocals].every((s) => s.decoded), 'every found song is decoded');
    assert.deepEqual(await calls(page, 'file_info'), ['/sets/Gig/copy.wav', '/disk/copy.wav', '/disk/abs.wav', '/disk/moved.wav'], 'the library\'s song is not asked for');
    assert.deepEqual(await calls(page, 'stem_by_path'), [stem]);
    const library = await page.evaluate(async () => (await import('/app/arrange/model.js')).editor.libOrder);
    assert.ok(library.includes('Song (4 stems)/vocals.wav'), 'stems come back into the library');
    assert.ok(library.includes('Crate/abs.wav'));
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('two songs missing from two folders: each pointed folder takes its song off the list, the last closes the dialog', async () => {
    const { page, context, errors } = await opening(FAKE_HOST);
    await hostSet(page, 'folders', {
      '/elsewhere/Alpha': [scanEntry('/elsewhere/Alpha', 'a.wav'), scanEntry('/elsewhere/Alpha', 'other.wav')],
      '/elsewhere/Beta': [scanEntry('/elsewhere/Beta', 'deep/b.wav', 5)],
    });
    await startOpening(page, '/sets/Two.corvessa', projectOf([
      savedSource('Alpha/a.wav', 'a.wav', { folder: 'Alpha', absPath: '/gone/a.wav' }),
      savedSource('Beta/b.wav', 'b.wav', { folder: 'Beta' }),
    ]));
    await page.waitForSelector('#locateDlg:not([hidden])');
    assert.equal(await page.textContent('#locateDlg h2'), 'Find the project\'s audio');
    assert.equal(await page.textContent('#locateDlg p'), 'Projects don\'t store the songs themselves. These files haven\'t been found yet:');
    assert.deepEqual(await listed(page), ['a.wav \u2014 was in \u201cAlpha\u201d', 'b.wav \u2014 was in \u201cBeta\u201d']);
    assert.deepEqual([await page.textContent('#locSkip'), await page.textContent('#locBrowse')], ['Open without them', '📁 Find in a folder…']);
    assert.equal(await page.locator('#locFolders button').count(), 0, 'the desktop program asks no access');

    await hostSet(page, 'picks', ['/elsewhere/Alpha']);
    await page.click('#locBrowse');
    await page.waitForFunction(() => document.querySelectorAll('#locList li').length === 1);
    assert.deepEqual(await listed(page), ['b.wav \u2014 was in \u201cBeta\u201d']);
    assert.equal(await page.textContent('#libFolder'), '📂 Alpha — 2 audio files', 'the empty library shows the searched folder');
    await hostSet(page, 'picks', ['/elsewhere/Beta']);
    await page.click('#locBrowse');
    await opened(page);
    assert.equal(await page.isHidden('#locateDlg'), true, 'closed by itself');
    assert.equal(await toastText(page), 'Opened "Two"');
    assert.deepEqual((await served(page)).map((s) => s.path), ['/elsewhere/Alpha/a.wav', '/elsewhere/Alpha/a.wav', '/elsewhere/Beta/deep/b.wav']);
    assert.deepEqual(Object.keys(await page.evaluate(() => JSON.parse(localStorage.getItem('corvessa:folders')))), ['Alpha', 'Beta'], 'pointed folders are remembered');
    assert.equal(await page.textContent('#libFolder'), '📂 Alpha — 2 audio files');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('"Open without them" leaves placeholders; opening the right folder later brings the clips back with the project\'s tempo', async () => {
    const { page, context, errors } = await opening(FAKE_HOST);
    const markup = '<img src=x onerror="window.injected=1">.wav';
    await startOpening(page, '/sets/Later.corvessa', projectOf([
      savedSource(`Crate/${markup}`, markup, { folder: 'Crate', bpm: 97, firstBeat: 0.3 }),
      savedSource('Crate/plain.wav', 'plain.wav', { folder: '<b>Crate</b>', bpm: 101 }),
    ]));
    await page.waitForSelector('#locateDlg:not([hidden])');
    assert.deepEqual(await listed(page), [`${markup} \u2014 was in \u201cCrate\u201d`, 'plain.wav \u2014 was in \u201c<b>Crate</b>\u201d']);
    assert.equal(await page.locator('#locateDlg img, #locateDlg b').count(), 0, 'names are text, never markup');
    await page.click('#locSkip');
    await opened(page);
    assert.equal(await toastText(page), 'Opened "Later" \u2014 3 clips are missing audio');
    let songs = await served(page);
    assert.deepEqual(songs.map((s) => [s.id, s.missing, s.bpm]), [[`Crate/${markup}`, true, 97], [`Crate/${markup}`, true, 97], ['Crate/plain.wav', true, 101]]);

    await hostSet(page, 'folders', { '/music/Crate': [scanEntry('/music/Crate', markup), scanEntry('/music/Crate', 'plain.wav')] });
    await hostSet(page, 'picks', ['/music/Crate']);
    await page.click('#btnOpenFolder');
    await page.evaluate(async () => {
      const { editor, state } = await import('/app/arrange/model.js');
      const found = () => state.clips.every((clip) => editor.sources.get(clip.sourceId)?.buffer);
      while (!found()) await new Promise((resolve) => setTimeout(resolve, 20));
    });
    songs = await served(page);
    assert.deepEqual(songs.map((s) => [s.path, s.missing, s.bpm, s.firstBeat]), [
      [`/music/Crate/${markup}`, false, 97, 0.3], [`/music/Crate/${markup}`, false, 97, 0.3], ['/music/Crate/plain.wav', false, 101, 0.25],
    ]);
    assert.equal(await page.evaluate(() => window.injected), undefined);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

// Remembered folders of a plain browser are handles of the private file system; `permission`
// is what asking about one answers until the user allows it.
const PERMISSION = (permission) => {
  const proto = FileSystemHandle.prototype;
  window.permissionAsked = 0;
  proto.queryPermission = async () => window.permissionGranted ? 'granted' : permission;
  proto.requestPermission = async () => {
    window.permissionAsked += 1;
    window.permissionGranted = true;
    return 'granted';
  };
};

async function rememberMixFolder(page) {
  await page.evaluate(async (bytes) => {
    const root = await navigator.storage.getDirectory();
    const mix = await root.getDirectoryHandle('Mix', { create: true });
    const writable = await (await mix.getFileHandle('song.wav', { create: true })).createWritable();
    await writable.write(new Uint8Array(bytes));
    await writable.close();
    const { rememberFolder } = await import('/app/library/folders.js');
    await rememberFolder(mix);
  }, [...shared.files['tone.wav']]);
}

describe('remembered folders in a plain browser', () => {
  for (const [permission, asks] of [['granted', false], ['prompt', true]]) {
    test(`a remembered folder with permission ${permission} is searched ${asks ? 'once the user allows access' : 'without asking'}`, async () => {
      const { page, context, errors } = await opening({ content: `(${PERMISSION})(${JSON.stringify(permission)})` });
      await rememberMixFolder(page);
      await page.evaluate(async (document) => {
        const { loadProject } = await import('/app/project/load.js');
        loadProject(document, 'Browser', null).then(() => (window.openDone = true));
      }, projectOf([savedSource('Mix/song.wav', 'song.wav', { folder: 'Mix' }), savedSource('Gone/x.wav', 'x.wav', { folder: 'Gone' })]));
      await page.waitForSelector('#locateDlg:not([hidden])');
      if (asks) {
        assert.deepEqual(await listed(page), ['song.wav \u2014 was in \u201cMix\u201d', 'x.wav \u2014 was in \u201cGone\u201d']);
        assert.deepEqual(await page.$$eval('#locFolders button', (els) => els.map((b) => [b.textContent, b.className])), [['Allow access to \u201cMix\u201d', 'primary']]);
        await page.click('#locFolders button');
        await page.waitForFunction(() => document.querySelectorAll('#locList li').length === 1);
        assert.equal(await page.evaluate(() => window.permissionAsked), 1);
      }
      assert.deepEqual(await listed(page), ['x.wav \u2014 was in \u201cGone\u201d']);
      assert.equal(await page.locator('#locFolders button').count(), 0, 'no folder left to allow');
      await page.click('#locSkip');
      await opened(page);
      assert.equal(await toastText(page), 'Opened "Browser" \u2014 1 clip is missing audio');
      assert.deepEqual((await served(page)).map((s) => s.missing), [false, false, true]);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
