import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement, untilDrawn } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

const track = (id) => ({ id, name: id, color: '#4fb3ff' });
const FIXTURE = {
  bpm: 124,
  tracks: [track('t0'), track('t1')],
  sources: [
    { id: 's', name: 'Song <b>bold</b>.wav', seconds: 60, duration: 200, bpm: 128, detectedBpm: 128, beatmatch: true, analyzed: true, key: { pc: 9, mode: 'minor' } },
    { id: 'n', name: 'no tempo.wav', seconds: 30, duration: 30, bpm: null, beatmatch: true, analyzed: true, key: null },
  ],
  clips: [
    { id: 'c1', trackId: 't0', sourceId: 's', startBeat: 8, offset: 0, length: 8, gain: 1, pitch: 2 },
    { id: 'c2', trackId: 't1', sourceId: 's', startBeat: 4, offset: 0, length: 4, gain: 1 },
    { id: 'c3', trackId: 't1', sourceId: 'n', startBeat: 40, offset: 0, length: 4, gain: 1 },
  ],
};

async function editorWith(fixture = FIXTURE, options) {
  const editor = await openEditor(session, options);
  await editor.page.goto(session.url + 'index.html');
  await loadArrangement(editor.page, fixture);
  return editor;
}

const select = (page, ids) => page.evaluate(async (list) => {
  const { editor } = await import('./app/arrange/model.js');
  editor.selection.clear();
  for (const id of list) editor.selection.add(id);
  (await import('./app/chrome/props.js')).renderProps();
}, ids);
const menuLabels = (page) => page.$$eval('#ctxMenu > .item .text', (els) => els.map((e) => e.textContent));
const bar = (page, name) => page.locator('#menubar button', { hasText: new RegExp(`^${name}$`) });

describe('the menu bar', () => {
  test('"Open recent…" opens its list under File, "Choose the microphone…" under Play', async () => {
    const shell = () => {
      localStorage.setItem('corvessa:recent', JSON.stringify([{ path: '/home/u/Music/Sets/Gig.corvessa', at: 1 }]));
      window.__SHELL__ = { core: { invoke: async (command) => (command === 'file_info' ? { size: 10, modified: 1 } : command === 'navigation_settings_read' ? { path: '/p', data: null } : null) } };
    };
    const { page, context, errors } = await editorWith(FIXTURE, { initScript: `(${shell})()` });
    for (const [menu, item, first] of [['File', 'Open recent…', 'Gig'], ['Play', 'Choose the microphone…', 'Default input (system setting)']]) {
      await bar(page, menu).click();
      await page.locator('#ctxMenu > .item', { hasText: item }).click();
      await page.waitForFunction((label) => !document.getElementById('ctxMenu').hidden && document.querySelector('#ctxMenu .item .text')?.textContent === label, first);
      const button = await bar(page, menu).boundingBox();
      const list = await page.locator('#ctxMenu').boundingBox();
      // A menu keeps 4 px inside the window.
      assert.ok(Math.abs(list.x - Math.max(4, button.x)) < 2, `${item} at the ${menu} button's left: ${list.x} vs ${button.x}`);
      assert.ok(list.y >= button.y + button.height && list.y <= button.y + button.height + 6, `${item} just under the ${menu} button: ${list.y}`);
      await page.mouse.click(5, 600);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('opens on press, follows the mouse along the bar, closes on a second press', async () => {
    const { page, context, errors } = await editorWith();
    assert.deepEqual(await page.$$eval('#menubar button', (bs) => bs.map((b) => b.textContent)), ['File', 'Edit', 'Clip', 'Track', 'Vocal', 'AI', 'Tempo', 'Play', 'View', 'Help']);
    await bar(page, 'File').click();
    assert.equal((await menuLabels(page))[0], 'New project');
    const fileBox = await bar(page, 'File').boundingBox();
    const menuBox = await page.locator('#ctxMenu').boundingBox();
    assert.ok(Math.abs(menuBox.x - fileBox.x) < 5 && Math.abs(menuBox.y - (fileBox.y + fileBox.height)) < 5, 'under the button');
    await bar(page, 'Edit').hover();
    assert.equal((await menuLabels(page))[0], 'Undo');
    assert.deepEqual(await page.$$eval('#menubar button.open', (bs) => bs.map((b) => b.textContent)), ['Edit']);
    await bar(page, 'Edit').click();
    assert.equal(await page.locator('#ctxMenu').isVisible(), false);
    await bar(page, 'View').hover();
    assert.equal(await page.locator('#ctxMenu').isVisible(), false, 'hovering opens nothing while no menu is open');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('states follow the selection; the clip menus take the earliest clip; keys show the user\'s binding', async () => {
    const { page, context } = await editorWith();
    await bar(page, 'Clip').click();
    assert.deepEqual(await menuLabels(page), ['Select a clip on the timeline first']);
    await bar(page, 'Edit').hover();
    const disabled = await page.$$eval('#ctxMenu > .item.disabled .text', (els) => els.map((e) => e.textContent));
    assert.deepEqual(disabled.filter((l) => ['Cut', 'Copy', 'Duplicate', 'Delete', 'Paste at playhead'].includes(l)), ['Cut', 'Copy', 'Duplicate', 'Delete']);
    await page.locator('#ctxMenu .item', { hasText: 'Paste at playhead' }).click();
    assert.match(await page.locator('#toast').textContent(), /Nothing copied yet/);

    await select(page, ['c1', 'c2']);
    await page.evaluate(async () => { (await import('./app/chrome/keys/navigation-record.js')).navigationSettings.bindings = { undo: ['Ctrl+U'] }; });
    await bar(page, 'Edit').click();
    const undoKey = await page.locator('#ctxMenu > .item', { hasText: 'Undo' }).first().locator('.key').textContent();
    assert.equal(undoKey, 'Ctrl+U');
    await bar(page, 'Clip').hover();
    await page.locator('#ctxMenu > .item', { hasText: 'Pitch' }).hover();
    const ticked = await page.$$eval('#ctxSub > .item.checked .text', (els) => els.map((e) => e.textContent));
    assert.deepEqual(ticked, ['Original pitch'], 'c2 (from beat 4) is the clip, not c1 with its +2');
    await page.keyboard.press('Escape');
    await context.close();
  });
});

describe('Find a tool', () => {
  test('without a selection it borrows the first clip and says why; the selection stays empty', async () => {
    const { page, context, errors } = await editorWith();
    await page.locator('#timeline').focus();
    await page.keyboard.press('Control+k');
    assert.equal(await page.locator('#findDlg').isVisible(), true);
    await page.keyboard.type('semitone');
    const rows = await page.$$eval('#findList .find-row', (els) => els.map((e) => [e.querySelector('.find-path').textContent, e.classList.contains('off')]));
    assert.ok(rows.length > 3);
    assert.ok(rows.every(([path, off]) => path === 'Clip › Pitch — select a clip first' && off), JSON.stringify(rows));
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('#findDlg').isVisible(), true, 'a dimmed tool keeps the dialog open');
    assert.match(await page.locator('#toast').textContent(), /: select a clip first$/);
    assert.equal(await page.evaluate(async () => (await import('./app/arrange/model.js')).editor.selection.size), 0);

    await page.fill('#findInput', 'metronome');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.locator('#findList .find-row.on .find-label').textContent(), 'Metronome', 'the highlight stops at the end');
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('#findDlg').isVisible(), false);
    assert.equal(await page.evaluate(async () => (await import('./app/arrange/model.js')).editor.metronomeOn), true);

    await page.keyboard.press('Control+k');
    await page.keyboard.type('zzzz');
    assert.equal(await page.locator('#findList .find-empty').textContent(), 'No tool by that name. Try another word, like "tempo" or "vocal".');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#findDlg').isVisible(), false);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('with no clips the clip tools are not listed', async () => {
    const { page, context } = await editorWith({ ...FIXTURE, clips: [] });
    await page.click('#btnFind');
    await page.keyboard.type('semitone');
    assert.equal(await page.locator('#findList .find-row').count(), 0);
    await context.close();
  });
});

describe('the properties panel', () => {
  const panel = (page) => page.$eval('#props', (el) => [...el.children].map((c) => c.textContent).join('\n'));

  test('nothing selected; several clips; one clip with its rate, key and names as text', async () => {
    const { page, context, errors } = await editorWith();
    await select(page, []);
    assert.equal((await panel(page)).trim(), 'Selection\nDrag a track from the library onto the timeline (or double-click it). Click a clip to see its tempo settings. Press ? for shortcuts.');

    await select(page, ['c1', 'c2', 'c3']);
    let text = await panel(page);
    assert.match(text, /^3 clips selected/);
    assert.match(text, /Nudge/);
    assert.equal(await page.locator('#pGain').count(), 0, 'no gain slider for several clips');
    assert.doesNotMatch(text, /Starts at/);

    await select(page, ['c1']);
    text = await panel(page);
    assert.match(text, /^Clip\nSong <b>bold<\/b>/, 'the name is text, not markup');
    assert.match(text, /Playing at 96\.9% speed to match 124 BPM \(pitch kept\)\./);
    assert.match(text, /Key: 8A Am → 10A Bm \(pitched\)/);
    assert.match(text, /Detected: 128 BPM · 3:20/);
    assert.match(text, /Starts at 3\.1\.000 · length/);

    await select(page, ['c3']);
    text = await panel(page);
    assert.equal(await page.locator('#pBpm').inputValue(), '');
    assert.match(text, /Enter a tempo to enable beat-matching\./);
    await page.getByRole('button', { name: '×2' }).click();
    assert.equal(await page.evaluate(async () => (await import('./app/arrange/model.js')).editor.sources.get('n').bpm), null, '×2 does nothing without a tempo');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a move drag refreshes the panel only when what it shows changes: the rate across a tempo change, one clip\'s start', async () => {
    const { page, context, errors } = await editorWith({ ...FIXTURE, tempos: [{ id: 'tm1', beat: 32, bpm: 140 }] });
    await untilDrawn(page);
    const box = await page.locator('#timeline').boundingBox();
    // A point `beats` into the clip as it lies now.
    const at = (beats, clipId) => page.evaluate(async ([b, id]) => {
      const { beatToX, rowY, trackIndex } = await import('./app/ui/geometry.js');
      const { state } = await import('./app/arrange/model.js');
      const clip = state.clips.find((c) => c.id === id);
      return [beatToX(clip.startBeat + b), rowY(trackIndex(clip.trackId)) + 30];
    }, [beats, clipId]);
    const markRows = () => page.evaluate(() => { window.shownRow = document.querySelector('#props').firstElementChild; });
    const sameRows = () => page.evaluate(() => document.querySelector('#props').firstElementChild === window.shownRow);
    const rate = () => page.locator('#pRate').textContent();
    const [x, y] = await at(2, 'c1');
    const press = async () => {
      await page.mouse.move(box.x + x, box.y + y);
      await page.mouse.down();
    };

    // c1 and c2 move together; c1, first in the list, gives the rate.
    await select(page, ['c1', 'c2']);
    await press();
    await page.mouse.move(box.x + x + 20, box.y + y, { steps: 2 });
    await markRows();
    await page.mouse.move(box.x + x + 60, box.y + y, { steps: 3 });
    assert.equal(await sameRows(), true, 'moves at one tempo keep the rows');
    assert.match(await rate(), /to match 124 BPM/);
    const [past] = await at(30, 'c1'); // c1 then starts past the tempo change
    await page.mouse.move(box.x + past, box.y + y, { steps: 3 });
    assert.equal(await sameRows(), false);
    assert.match(await rate(), /to match 140 BPM/);
    await page.mouse.up();

    await select(page, ['c2']);
    const [x2, y2] = await at(2, 'c2');
    await page.mouse.move(box.x + x2, box.y + y2);
    await page.mouse.down();
    await page.mouse.move(box.x + x2 + 20, box.y + y2, { steps: 2 });
    const starts = async () => (await panel(page)).match(/Starts at [^ ]+/)[0];
    const first = await starts();
    const [later] = await at(8, 'c2');
    await page.mouse.move(box.x + later, box.y + y2, { steps: 3 });
    assert.notEqual(await starts(), first, "one clip's start follows the drag");
    await page.mouse.up();
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the clip gain slider: one undo step per slide and per double-click, silence at the bottom, a double-click for 0 dB', async () => {
    const { page, context } = await editorWith();
    await select(page, ['c1']);
    const depth = () => page.evaluate(async () => (await import('./app/arrange/undo.js')).undoStack.length);
    const gain = () => page.evaluate(async () => (await import('./app/arrange/model.js')).state.clips.find((c) => c.id === 'c1').gain);
    const before = await depth();
    await page.locator('#pGain').scrollIntoViewIfNeeded();
    const box = await page.locator('#pGain').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.3, box.y + box.height / 2, { steps: 5 });
    await page.mouse.move(box.x - 40, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up();
    assert.equal(await gain(), 0);
    assert.equal(await page.locator('#pGainV').textContent(), '-Inf dB');
    assert.equal(await depth(), before + 1, 'one step for the whole slide');
    // A real double-click away from the thumb: its first click already moves the gain.
    await page.mouse.dblclick(box.x + box.width * 0.25, box.y + box.height / 2);
    assert.equal(await gain(), 1);
    assert.equal(await page.locator('#pGainV').textContent(), '0.0 dB');
    assert.equal(await page.locator('#pGain').inputValue(), '0');
    assert.equal(await depth(), before + 2, 'one step for the whole double-click');
    await page.evaluate(async () => (await import('./app/arrange/undo.js')).undo());
    assert.equal(await gain(), 0, 'one undo goes back to before the double-click');
    await context.close();
  });
});
