// Song copies beside a project saved on disk, with a fake host that keeps a small file table:
// the project-folder question, the copying progress, later saves offering only new songs,
// failed copies, a moved project file whose place is taken, and the songs' file actions.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

// `host.files` maps a path to its size; copy_into follows the host's naming rules on it.
// Every call is kept in `host.calls`; `host.saved` holds the bytes each save wrote.
const FAKE_HOST = () => {
  window.host = { savePath: null, files: {}, calls: [], saved: {}, copyDelay: 0, copyFailures: {} };
  const stemAndExtension = (name) => {
    const dot = name.lastIndexOf('.');
    return dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
  };
  const copyInto = ({ from, dir }) => {
    const { files } = window.host;
    if (!(from in files)) throw `Could not read ${from}: No such file or directory`;
    const name = from.split('/').pop();
    const [stem, extension] = stemAndExtension(name);
    for (let n = 2, candidate = name; ; candidate = `${stem} (${n++})${extension}`) {
      const target = `${dir}/${candidate}`;
      if (!(target in files)) files[target] = files[from];
      if (files[target] === files[from]) return candidate;
    }
  };
  window.__SHELL__ = Object.freeze({
    core: {
      invoke: async (command, payload, options) => {
        const { host } = window;
        switch (command) {
          case 'navigation_settings_read':
            return { path: '/nav.json', data: null };
          case 'pick_save_path':
            host.calls.push([command, payload.suggested]);
            return host.savePath;
          case 'file_info':
            host.calls.push([command, payload.path]);
            return payload.path in host.files ? { size: host.files[payload.path], modified: 0 } : null;
          case 'copy_into':
            host.calls.push([command, payload.from, payload.dir]);
            if (host.copyDelay) await new Promise((resolve) => setTimeout(resolve, host.copyDelay));
            if (payload.from in host.copyFailures) throw host.copyFailures[payload.from];
            return copyInto(payload);
          case 'save_file': {
            const path = decodeURIComponent(options.headers.path);
            host.calls.push([command, path]);
            host.saved[path] = Array.from(payload);
            host.files[path] = payload.length;
            return null;
          }
          case 'reveal_in_folder':
            host.calls.push([command, payload.path]);
            if (!(payload.path in host.files)) throw `The file isn't there any more: ${payload.path}`;
            return null;
          default:
            return null;
        }
      },
    },
  });
};

const song = (id, absPath, extra = {}) => {
  const name = absPath ? absPath.split('/').pop() : `${id}.wav`;
  return { id, name, path: name, seconds: 10, absPath, ...extra };
};
const clip = (id, sourceId, startBeat) => ({ id, trackId: 't0', sourceId, startBeat, offset: 0, length: 4, gain: 1 });
const TRACKS = [{ id: 't0', name: 'Lead', color: '#4fb3ff' }];

async function desktopEditor(fixture, files) {
  const editor = await openEditor(session, { initScript: FAKE_HOST });
  const { page } = editor;
  await page.goto(session.url + 'index.html');
  await loadArrangement(page, { tracks: TRACKS, ...fixture });
  await page.evaluate(async (table) => {
    Object.assign(window.host.files, table);
    (await import('./app/project/unsaved.js')).setDirty(true);
    window.statusSeen = [];
    new MutationObserver(() => window.statusSeen.push(document.querySelector('#status').textContent))
      .observe(document.querySelector('#status'), { childList: true, characterData: true, subtree: true });
  }, files);
  return editor;
}

const markUnsaved = (page) => page.evaluate(async () => (await import('./app/project/unsaved.js')).setDirty(true));

// Starts a save (Save as when `as`) to `path` and waits for the first question or the end.
async function startSave(page, path, as = false) {
  await page.evaluate(({ path, as }) => {
    window.host.savePath = path;
    window.saving = (async () => (await import('./app/project/project-save.js')).saveProject(as))();
  }, { path, as });
  await page.waitForFunction(() => !document.querySelector('#mediaDlg').hidden || !document.querySelector('#replaceDlg').hidden ||
    !document.title.startsWith('\u2022'));
}
const saveResult = (page) => page.evaluate(() => window.saving);
const question = (page) => page.evaluate(() => ({
  title: document.querySelector('#mediaTitle').textContent,
  text: document.querySelector('#mediaText').textContent,
  buttons: [...document.querySelectorAll('#mediaDlg button')].map((b) => b.textContent),
  focused: document.activeElement.id,
}));
const calls = (page, command) => page.evaluate((c) => window.host.calls.filter(([name]) => name === c).map(([, ...args]) => args), command);
const toastText = (page) => page.locator('#toast').textContent();
const mediaShown = (page) => page.evaluate(() => !document.querySelector('#mediaDlg').hidden);

// The document saved at `path`: whether it keeps copies, and each source's projPath by id.
const savedDocument = (page, path) => page.evaluate(async (p) => {
  const { decodeProject } = await import('./app/project/codec.js');
  const document = await decodeProject(new Uint8Array(window.host.saved[p]).buffer);
  return { copyMedia: document.copyMedia, projPaths: Object.fromEntries(document.sources.map((s) => [s.id, s.projPath])) };
}, path);

describe('the project folder on a first save', () => {
  const FIXTURE = {
    sources: [song('a', '/music/a.wav'), song('b', '/music/b.wav'), song('c', '/other/c.wav')],
    clips: [clip('c1', 'a', 0), clip('c2', 'b', 4), clip('c3', 'c', 8), clip('c4', 'ghost', 12), clip('c5', 'a', 16)],
  };
  const FILES = { '/music/a.wav': 100, '/music/b.wav': 200, '/other/c.wav': 300 };

  test('copying moves the project into its folder with the songs; later saves offer only new songs; declined ones stay declined', async () => {
    const { page, context, errors } = await desktopEditor(FIXTURE, FILES);
    await page.evaluate(() => { window.host.copyDelay = 60; });
    await startSave(page, '/sets/My Mix.corvessa');
    assert.deepEqual(await question(page), {
      title: 'Save the songs with the project?',
      text: 'Make a folder for this project and put the project and copies of its 4 song files (including ones on muted tracks) ' +
        'in it: /sets/My Mix. Then everything stays together, and it still opens if the originals are moved.',
      buttons: ['Cancel', 'No, just the project', 'Make a project folder with the songs'],
      focused: 'mediaYes',
    });
    await page.click('#mediaYes');
    assert.equal(await saveResult(page), true);
    assert.deepEqual(await calls(page, 'save_file'), [['/sets/My Mix/My Mix.corvessa']]);
    assert.deepEqual(await calls(page, 'copy_into'), [['/music/a.wav', '/sets/My Mix'], ['/music/b.wav', '/sets/My Mix'], ['/other/c.wav', '/sets/My Mix']]);
    const progress = await page.evaluate(() => window.statusSeen.filter((text) => text.includes('Copying')));
    assert.deepEqual([...new Set(progress)], [1, 2, 3].map((i) => `Copying songs to the project folder ${i}/3\u2026`));
    assert.doesNotMatch(await page.locator('#status').textContent(), /Copying/);
    assert.deepEqual(await savedDocument(page, '/sets/My Mix/My Mix.corvessa'),
      { copyMedia: true, projPaths: { a: 'a.wav', b: 'b.wav', c: 'c.wav' } });
    assert.equal(await toastText(page), 'Saved "My Mix.corvessa" with 3 songs in its folder (/sets/My Mix)');
    assert.equal(await page.title(), 'My Mix \u2014 Sonavell');

    // A fourth song: only it is offered, with the one-song wording.
    await page.evaluate(async () => {
      const { editor, state } = await import('./app/arrange/model.js');
      editor.sources.set('d', { id: 'd', name: 'Drums.wav', absPath: '/music/Drums.wav', stretches: new Map(), stretchPending: new Set() });
      state.clips.push({ id: 'c6', trackId: 't0', sourceId: 'd', startBeat: 20, offset: 0, length: 4, gain: 1 });
      window.host.files['/music/Drums.wav'] = 400;
      window.host.calls = [];
    });
    await markUnsaved(page);
    await startSave(page, null);
    assert.deepEqual(await question(page), {
      title: 'Add the new song to the project folder?',
      text: 'This song isn\'t in the project folder yet: \u201cDrums\u201d. Copy it into /sets/My Mix?',
      buttons: ['Cancel', 'No, just save', 'Add it to the folder'],
      focused: 'mediaYes',
    });
    assert.deepEqual((await calls(page, 'file_info')).flat().sort(), [
      '/music/Drums.wav', '/music/a.wav', '/music/b.wav', '/other/c.wav',
      '/sets/My Mix/Drums.wav', '/sets/My Mix/a.wav', '/sets/My Mix/b.wav', '/sets/My Mix/c.wav',
    ], 'each song and its copy are looked up');
    await page.click('#mediaNo');
    assert.equal(await saveResult(page), true);
    assert.deepEqual((await calls(page, 'copy_into')).map(([from]) => from), ['/music/a.wav', '/music/b.wav', '/other/c.wav']);
    assert.deepEqual((await savedDocument(page, '/sets/My Mix/My Mix.corvessa')).projPaths, { a: 'a.wav', b: 'b.wav', c: 'c.wav', d: null });
    assert.deepEqual(await calls(page, 'pick_save_path'), [], 'a plain save asks for no file');

    await markUnsaved(page);
    await startSave(page, null);
    assert.equal(await saveResult(page), true);
    assert.equal(await mediaShown(page), false, 'the declined song is not asked about again');

    // Save as asks again; Escape cancels it with nothing written.
    await page.evaluate(() => { window.host.calls = []; });
    await markUnsaved(page);
    await startSave(page, '/sets/Other.corvessa', true);
    assert.match((await question(page)).text, /copies of its 5 song files/);
    await page.keyboard.press('Escape');
    assert.equal(await saveResult(page), false);
    assert.equal(await mediaShown(page), false);
    assert.deepEqual([await calls(page, 'save_file'), await calls(page, 'copy_into')], [[], []]);
    assert.ok((await page.title()).startsWith('\u2022'), 'the changes stay unsaved');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('"No, just the project" saves where chosen without copies; a folder already named like the project is not nested', async () => {
    const { page, context, errors } = await desktopEditor(FIXTURE, FILES);
    await startSave(page, '/sets/Plain.corvessa');
    await page.click('#mediaNo');
    assert.equal(await saveResult(page), true);
    assert.deepEqual(await calls(page, 'save_file'), [['/sets/Plain.corvessa']]);
    assert.deepEqual(await calls(page, 'copy_into'), []);
    assert.equal((await savedDocument(page, '/sets/Plain.corvessa')).copyMedia, false);
    assert.equal(await toastText(page), 'Saved "Plain.corvessa"');

    await markUnsaved(page);
    await startSave(page, '/sets/live set/Live Set.corvessa', true);
    assert.match((await question(page)).text, / in it: \/sets\/live set\. /);
    await page.click('#mediaYes');
    assert.equal(await saveResult(page), true);
    assert.deepEqual((await calls(page, 'save_file')).at(-1), ['/sets/live set/Live Set.corvessa']);
    assert.deepEqual((await calls(page, 'copy_into')).map(([, dir]) => dir), ['/sets/live set', '/sets/live set', '/sets/live set']);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a project without clips is saved without the question', async () => {
    const { page, context, errors } = await desktopEditor({ sources: [], clips: [] }, {});
    await startSave(page, '/sets/Empty.corvessa');
    assert.equal(await saveResult(page), true);
    assert.deepEqual(await calls(page, 'save_file'), [['/sets/Empty.corvessa']]);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

test('songs that cannot be copied are counted in the save report and never stop the save', async () => {
  const fixture = {
    sources: [song('ok', '/music/ok.wav'), song('gone', '/gone/x.wav', { missing: true }), song('take', null),
      song('full', '/music/full.wav'), song('ok2', '/other/ok.wav')],
    clips: [clip('c1', 'ok', 0), clip('c2', 'gone', 4), clip('c3', 'take', 8), clip('c4', 'full', 12), clip('c5', 'ok2', 16)],
  };
  const files = { '/music/ok.wav': 1, '/music/full.wav': 2, '/gone/x.wav': 3, '/other/ok.wav': 4 };
  const { page, context, errors } = await desktopEditor(fixture, files);
  await page.evaluate(() => { window.host.copyFailures['/music/full.wav'] = 'Could not copy full.wav: No space left on device'; });
  await startSave(page, '/sets/Set.corvessa');
  await page.click('#mediaYes');
  assert.equal(await saveResult(page), true);
  assert.deepEqual((await calls(page, 'copy_into')).map(([from]) => from), ['/music/ok.wav', '/music/full.wav', '/other/ok.wav'],
    'the placeholder and the take are not tried');
  assert.deepEqual((await savedDocument(page, '/sets/Set/Set.corvessa')).projPaths,
    { ok: 'ok.wav', gone: null, take: null, full: null, ok2: 'ok (2).wav' }, 'each source records its own copy name');
  assert.equal(await toastText(page),
    "Saved \"Set.corvessa\" with 2 songs in its folder (/sets/Set) \u00b7 3 songs couldn't be copied (missing or not on disk)");
  assert.equal(await page.title(), 'Set \u2014 Sonavell');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a moved project file whose place is taken is asked about: Cancel writes nothing, Keep both numbers it, Replace writes over it', async () => {
  const fixture = { sources: [song('a', '/music/a.wav')], clips: [clip('c1', 'a', 0)] };
  const taken = { '/music/a.wav': 5, '/sets/My Mix/My Mix.corvessa': 10, '/sets/My Mix/My Mix (1).corvessa': 10 };
  const { page, context, errors } = await desktopEditor(fixture, taken);
  const answer = async (button) => {
    await startSave(page, '/sets/My Mix.corvessa', true);
    await page.click('#mediaYes');
    await page.waitForFunction(() => !document.querySelector('#replaceDlg').hidden);
    const asked = await page.evaluate(() => [document.querySelector('#replaceTitle').textContent, document.activeElement.id]);
    await page.click(button);
    return { asked, saved: await saveResult(page) };
  };

  assert.deepEqual(await answer('#replaceCancel'), { asked: ['\u201cMy Mix.corvessa\u201d already exists', 'replaceYes'], saved: false });
  assert.deepEqual([await calls(page, 'save_file'), await calls(page, 'copy_into')], [[], []], 'nothing is written or copied');
  assert.equal(await page.evaluate(async () => (await import('./app/arrange/model.js')).editor.projectCopyMedia), false);
  assert.ok((await page.title()).startsWith('\u2022'));

  assert.equal((await answer('#replaceKeep')).saved, true);
  assert.deepEqual(await calls(page, 'save_file'), [['/sets/My Mix/My Mix (2).corvessa']]);
  assert.equal(await page.title(), 'My Mix (2) \u2014 Sonavell');
  assert.equal(await toastText(page), 'Saved "My Mix (2).corvessa" with 1 song in its folder (/sets/My Mix)');

  await markUnsaved(page);
  assert.equal((await answer('#replaceYes')).saved, true);
  assert.deepEqual((await calls(page, 'save_file')).at(-1), ['/sets/My Mix/My Mix.corvessa']);
  assert.equal(await page.title(), 'My Mix \u2014 Sonavell');
  assert.deepEqual(errors, []);
  await context.close();
});

describe('Show in folder and Copy file location', () => {
  const FIXTURE = {
    sources: [song('s', '/music/Song.wav'), song('gone', '/music/Gone.wav'), song('take', null)],
    clips: [clip('c1', 's', 0), clip('c2', 'gone', 8), clip('c3', 'take', 16)],
  };
  const select = (page, id) => page.evaluate(async (clipId) => {
    const { editor } = await import('./app/arrange/model.js');
    editor.selection.clear();
    editor.selection.add(clipId);
    (await import('./app/chrome/props.js')).renderProps();
  }, id);
  const hoverRow = (page, panel, label) => page.locator(`${panel} > .item`, { hasText: label }).first().hover();
  // Opens the menu bar's Clip menu, or uses the open context menu, and runs an item of File.
  const runFileItem = async (page, label, { fromBar = true } = {}) => {
    if (fromBar) await page.locator('#menubar button', { hasText: /^Clip$/ }).click();
    await hoverRow(page, '#ctxMenu', 'File');
    await page.locator('#ctxSub > .item', { hasText: label }).first().click();
  };
  const toastStarting = (page, start) => page.waitForFunction((s) => document.querySelector('#toast').textContent.startsWith(s), start);
  const reveals = (page) => calls(page, 'reveal_in_folder');

  test('reach the host from the clip menu, the menu bar, the library row and the properties panel', async () => {
    const { page, context, errors } = await desktopEditor(FIXTURE, { '/music/Song.wav': 1 });
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: session.url });
    const box = await page.locator('#timeline').boundingBox();
    // 120 BPM at 24 px a beat: the first clip spans 0–96 px of the first row.
    await page.mouse.click(box.x + 40, box.y + 50, { button: 'right' });
    await hoverRow(page, '#ctxMenu', 'File');
    assert.deepEqual(await page.$$eval('#ctxSub > .item .text', (els) => els.map((e) => e.textContent)), ['Show in folder', 'Copy file location']);
    await runFileItem(page, 'Show in folder', { fromBar: false });
    await page.waitForFunction(() => window.host.calls.some(([c]) => c === 'reveal_in_folder'));
    assert.deepEqual(await reveals(page), [['/music/Song.wav']]);

    await select(page, 'c2');
    await runFileItem(page, 'Show in folder');
    await toastStarting(page, 'The file');
    assert.equal(await toastText(page), "The file isn't there any more: /music/Gone.wav");

    await select(page, 'c1');
    await page.locator('#props .props-path').click();
    await toastStarting(page, 'Copied');
    assert.equal(await toastText(page), 'Copied: /music/Song.wav');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '/music/Song.wav');
    await page.locator('#props button[title="Show in folder"]').click();
    await page.waitForFunction(() => window.host.calls.filter(([c]) => c === 'reveal_in_folder').length === 3);

    await select(page, 'c3');
    assert.equal(await page.locator('#props .props-path').count(), 0, 'audio not on disk has no location row');
    await runFileItem(page, 'Copy file location');
    await toastStarting(page, 'This audio');
    assert.equal(await toastText(page), "This audio isn't saved as a file on disk");

    await page.evaluate(async () => {
      const { editor } = await import('./app/arrange/model.js');
      editor.selection.clear();
      editor.libOrder.push('s');
      (await import('./app/library/library-panel.js')).renderLibrary();
    });
    await page.locator('#libList .lib-row').first().click({ button: 'right' });
    assert.deepEqual(await page.$$eval('#ctxMenu > *', (els) => els.map((e) => e.querySelector('.text')?.textContent ?? '-')),
      ['Add to the timeline at the playhead', 'Preview', '-', 'Show in folder', 'Copy file location']);
    await page.locator('#ctxMenu > .item', { hasText: 'Show in folder' }).click();
    await page.waitForFunction(() => window.host.calls.filter(([c]) => c === 'reveal_in_folder').length === 4);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('in a browser Show in folder shows the path', async () => {
    const { page, context, errors } = await openEditor(session);
    await page.goto(session.url + 'index.html');
    await loadArrangement(page, { tracks: TRACKS, ...FIXTURE, selected: ['c1'] });
    await runFileItem(page, 'Show in folder');
    await page.waitForFunction(() => document.querySelector('#toast').textContent !== '');
    assert.equal(await toastText(page), '/music/Song.wav');
    assert.deepEqual(errors, []);
    await context.close();
  });
});
