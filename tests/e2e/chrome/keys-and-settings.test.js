import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

const FIXTURE = {
  tracks: [{ id: 't0', name: 'Track 1', color: '#4fb3ff' }],
  sources: [{ id: 's', name: 'song.wav', seconds: 60, duration: 60, bpm: 120, beatmatch: false }],
  clips: [{ id: 'c1', trackId: 't0', sourceId: 's', startBeat: 0, offset: 0, length: 8, gain: 1 }],
  markers: [{ id: 'm1', beat: 8, name: 'A' }, { id: 'm2', beat: 16, name: 'B' }],
};

// An editor whose local storage holds the given navigation record before the page starts.
async function editorWith({ record, shell } = {}) {
  const initScript = ({ record: r, shell: s }) => {
    if (r) localStorage.setItem('sonavell:navigation', JSON.stringify(r));
    if (s) {
      window.__writes = [];
      window.__SHELL__ = {
        core: {
          invoke: async (command, args) => {
            if (command === 'navigation_settings_read') return { path: '/home/u/.config/Sonavell/navigation.json', data: null };
            if (command === 'navigation_settings_write') {
              window.__writes.push(args.data);
              if (window.__rejectWrites) throw 'Permission denied (os error 13)';
              return '/home/u/.config/Sonavell/navigation.json';
            }
            return null;
          },
        },
      };
    }
  };
  const editor = await openEditor(session, { initScript: `(${initScript})(${JSON.stringify({ record, shell })})` });
  await editor.page.goto(session.url + 'index.html');
  await loadArrangement(editor.page, FIXTURE);
  await editor.page.locator('#timeline').focus();
  return editor;
}

const read = (page) => page.evaluate(async () => {
  const { editor, state } = await import('./app/arrange/model.js');
  const { undoStack } = await import('./app/arrange/undo.js');
  return {
    playhead: editor.playhead, sel: { ...editor.timeSelection }, clips: state.clips.length, undo: undoStack.length,
    markers: state.markers.length,
  };
});

describe('the key dispatcher', () => {
  test('text fields keep every key, also Ctrl+Z and Delete', async () => {
    const { page, context, errors } = await editorWith();
    await page.evaluate(async () => { (await import('./app/arrange/model.js')).editor.selection.add('c1'); });
    await page.click('#bpmInput');
    for (const key of ['Delete', 'Control+z', 'm', 's']) await page.keyboard.press(key);
    const now = await read(page);
    assert.deepEqual([now.clips, now.markers, now.undo], [1, 2, 0]);
    await page.locator('#timeline').focus();
    await page.keyboard.press('m');
    assert.equal((await read(page)).markers, 3, 'outside the field M inserts a marker');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('play rebound to Ctrl+P: Space does nothing, Ctrl+P plays; Shift+1 jumps to marker 1 extending; held keys act once', async () => {
    const { page, context, errors } = await editorWith({ record: { version: 1, bindings: { play: ['Ctrl+P'] } } });
    // Each play or stop is a new request of the transport.
    const requests = () => page.evaluate(async () => (await import('./app/audio/playback.js')).playback.playRequest);
    const start = await requests();
    await page.keyboard.press('Space');
    assert.equal(await requests(), start, 'Space is no longer play');
    await page.keyboard.press('Control+p');
    assert.ok(await requests() > start, 'Ctrl+P plays');
    // and stops again, so that the cursor below is the playhead
    await page.waitForFunction(async () => (await import('./app/arrange/model.js')).editor.playing);
    await page.keyboard.press('Control+p');
    await page.waitForFunction(async () => !(await import('./app/arrange/model.js')).editor.playing);

    await page.evaluate(async () => { (await import('./app/arrange/model.js')).editor.playhead = 2; });
    // Shift+1 on a layout where it types "&": the key code decides.
    await page.evaluate(() => document.getElementById('timeline').dispatchEvent(new KeyboardEvent('keydown', { key: '&', code: 'Digit1', shiftKey: true, bubbles: true })));
    const jumped = await read(page);
    assert.equal(jumped.playhead, 8);
    assert.deepEqual([jumped.sel.start, jumped.sel.end], [2, 8], 'Shift extends the time selection');

    // Held keys: the repeats are swallowed (default prevented, nothing run).
    await page.evaluate(async () => {
      (await import('./app/chrome/keys/navigation-record.js')).navigationSettings.bindings = {};
      window.__repeats = [];
      window.addEventListener('keydown', (e) => { if (e.repeat) window.__repeats.push(e); });
    });
    for (const key of ['m', ' ']) {
      for (let i = 0; i < 3; i++) await page.keyboard.down(key);
      await page.keyboard.up(key);
    }
    assert.equal((await read(page)).markers, 3, 'one marker for a held M');
    assert.deepEqual(await page.evaluate(() => window.__repeats.map((e) => [e.key, e.defaultPrevented])), [['m', true], ['m', true], [' ', true], [' ', true]]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('Escape leaves the Zoom tool first and keeps the selection; a second Escape clears it; Ctrl+G opens Go To, Escape closes it', async () => {
    const { page, context } = await editorWith();
    await page.evaluate(async () => { (await import('./app/arrange/model.js')).editor.selection.add('c1'); });
    await page.keyboard.press('y');
    await page.keyboard.press('Escape');
    const tool = () => page.evaluate(async () => { const { editor } = await import('./app/arrange/model.js'); return [editor.tool, editor.selection.size]; });
    assert.deepEqual(await tool(), ['select', 1]);
    await page.keyboard.press('Escape');
    assert.deepEqual(await tool(), ['select', 0]);

    await page.keyboard.press('Control+g');
    assert.equal(await page.locator('#goToDlg').isVisible(), true);
    await page.locator('#goToFormat').focus();
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#goToDlg').isVisible(), false, 'Escape closes Go To outside its text field');
    await context.close();
  });

  test('the web view keeps none of its own shortcuts; text fields keep their context menu', async () => {
    const { page, context } = await editorWith();
    const prevented = await page.evaluate(() => {
      const press = (init) => {
        const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
        document.getElementById('timeline').dispatchEvent(e);
        return e.defaultPrevented;
      };
      const menu = (el) => {
        const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
        el.dispatchEvent(e);
        return e.defaultPrevented;
      };
      return [press({ key: 'r', ctrlKey: true }), press({ key: 'F5' }), press({ key: 'p', ctrlKey: true }), press({ key: 'F3' }), press({ key: 'x' }),
        menu(document.getElementById('bpmInput')), menu(document.getElementById('props'))];
    });
    assert.deepEqual(prevented, [true, true, true, true, false, false, true]);
    await context.close();
  });
});

describe('the navigation settings dialog', () => {
  const field = (page, id) => page.locator(`#shortcutRows input[data-command="${id}"]`);
  const setKeyOf = (page, id) => page.locator('#shortcutRows tr', { has: page.locator(`input[data-command="${id}"]`) }).locator('button').first();

  test('Set key, errors, conflicts, a rejected host write and Cancel', async () => {
    const { page, context, errors } = await editorWith({ shell: true });
    await page.keyboard.press('Control+Comma');
    assert.equal(await page.locator('#navigationDlg').isVisible(), true);
    assert.equal(await page.locator('#settingsPath').textContent(), '/home/u/.config/Sonavell/navigation.json');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'stopMode');

    const setKey = setKeyOf(page, 'marker');
    await setKey.click();
    assert.equal(await setKey.textContent(), 'Press keys…');
    await page.keyboard.press('Shift');
    assert.equal(await setKey.textContent(), 'Press keys…', 'a lone modifier keeps it waiting');
    await page.keyboard.press('Escape');
    assert.equal(await field(page, 'marker').inputValue(), 'M', 'Escape changes nothing');
    assert.equal(await page.locator('#navigationDlg').isVisible(), true, 'and keeps the dialog');
    await setKey.click();
    await page.keyboard.press('Control+Alt+j');
    assert.equal(await field(page, 'marker').inputValue(), 'Ctrl+Alt+J');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.command), 'marker');

    await field(page, 'split').fill('Ctrl+Alt+J');
    await page.getByRole('button', { name: 'Save settings' }).click();
    assert.equal(await page.locator('#shortcutError').textContent(), 'Ctrl+Alt+J is assigned to both Insert marker and Split at cursor.');
    await field(page, 'split').fill('S; Hyper+S');
    await page.getByRole('button', { name: 'Save settings' }).click();
    assert.equal(await page.locator('#shortcutError').textContent(), 'Use names such as Ctrl+Left, Space, F8, or Shift+S. Separate alternatives with a semicolon.');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.command), 'split');
    await field(page, 'split').fill('s');

    await page.evaluate(() => { window.__rejectWrites = true; });
    await page.getByRole('button', { name: 'Save settings' }).click();
    await page.waitForFunction(() => document.getElementById('shortcutError').textContent.startsWith('Could not'));
    assert.equal(await page.locator('#shortcutError').textContent(), 'Could not save settings: Permission denied (os error 13)');
    const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem('sonavell:navigation') ?? 'null'));
    assert.equal((await stored()).bindings.marker, undefined, 'the previous record is back in local storage');
    await page.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await page.locator('#navigationDlg').isVisible(), false);
    const markers = async () => (await read(page)).markers;
    await page.keyboard.press('m');
    assert.equal(await markers(), 3, 'the previous bindings stay active');

    await page.evaluate(() => { window.__rejectWrites = false; });
    await page.keyboard.press('Control+Comma');
    await field(page, 'marker').fill('');
    await page.getByRole('button', { name: 'Save settings' }).click();
    await page.waitForFunction(() => document.getElementById('navigationDlg').hidden);
    await page.keyboard.press('m');
    assert.equal(await markers(), 3, 'a cleared field leaves M without effect');
    const written = await page.evaluate(() => window.__writes.at(-1));
    assert.deepEqual([written.version, written.bindings.marker, written.bindings.play, written.zoomGesturesVersion], [1, [], ['Space'], 2], 'every command is written');

    await page.keyboard.press('Control+Comma');
    await page.getByRole('button', { name: 'Restore defaults' }).click();
    assert.equal(await field(page, 'marker').inputValue(), 'M');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#navigationDlg').isVisible(), false, 'Escape closes it unchanged');
    await page.keyboard.press('m');
    assert.equal(await markers(), 3);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('the remembered pane sizes', () => {
  test('a stored library height is limited at start; the header column stops at 560 px and a double-click forgets it', async () => {
    const { page, context } = await openEditor(session, { initScript: "localStorage.setItem('corvessa:bottomH', '5000'); localStorage.setItem('corvessa:headerW', '90');" });
    await page.goto(session.url + 'index.html');
    await loadArrangement(page, FIXTURE);
    const sizes = () => page.evaluate(() => ({
      bottom: document.getElementById('bottom').style.getPropertyValue('--bottom-h'),
      header: document.getElementById('headers').getBoundingClientRect().width,
      stored: localStorage.getItem('corvessa:headerW'),
    }));
    // The height asked for; the panel itself gives way to the arranger's room for two tracks.
    assert.deepEqual(await sizes(), { bottom: `${900 - 260}px`, header: 200, stored: '90' });
    const handle = await page.locator('#hdrResize').boundingBox();
    const y = handle.y + handle.height / 2;
    await page.mouse.move(handle.x + 2, y);
    await page.mouse.down();
    await page.mouse.move(handle.x + 900, y, { steps: 4 });
    await page.mouse.up();
    assert.deepEqual([(await sizes()).header, (await sizes()).stored], [560, '560']);
    await page.locator('#hdrResize').dblclick();
    assert.deepEqual([(await sizes()).header, (await sizes()).stored], [270, null]);
    await context.close();
  });
});
