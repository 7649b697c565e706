import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement, untilDrawn } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

// 120 BPM at 24 px a beat: a second of an unmatched file is 48 px. Rows are 104 px high.
const FIXTURE = {
  tracks: [{ id: 't0', name: 'Track 1', color: '#4fb3ff' }, { id: 't1', name: 'Track 2', color: '#ff8a4f' }, { id: 't2', name: 'Take', color: '#7ddc6f', takeOf: 't0' }],
  sources: [{ id: 's', name: 'song.wav', seconds: 200, bpm: 120, beatmatch: false, levels: [[0, 200, 0.4]] }],
  clips: [
    { id: 'c1', trackId: 't0', sourceId: 's', startBeat: 4, offset: 0, length: 4, gain: 1, group: 'g1' },
    { id: 'c2', trackId: 't1', sourceId: 's', startBeat: 4, offset: 0, length: 1, gain: 1, group: 'g1' },
    { id: 'c3', trackId: 't1', sourceId: 's', startBeat: 20, offset: 0, length: 150, gain: 1 },
    { id: 'c4', trackId: 't2', sourceId: 's', startBeat: 4, offset: 0, length: 2, gain: 1 },
  ],
};

async function editorWith(fixture) {
  const editor = await openEditor(session);
  await editor.page.goto(session.url + 'index.html');
  await loadArrangement(editor.page, fixture);
  await untilDrawn(editor.page);
  const box = await editor.page.locator('#timeline').boundingBox();
  return { ...editor, box };
}

const labels = (page, panel = '#ctxMenu') => page.$$eval(`${panel} > .item .text`, (els) => els.map((e) => e.textContent));
const rowOf = (page, panel, label) => page.locator(`${panel} > .item`, { hasText: label }).first();
const selection = (page) => page.evaluate(async () => [...(await import('./app/arrange/model.js')).editor.selection].sort());
const clipField = (page, id, field) => page.evaluate(async ([i, f]) => (await import('./app/arrange/model.js')).state.clips.find((c) => c.id === i)[f], [id, field]);

describe('context menus', () => {
  test('placement: inside the window at the corner, submenus to the left when the right has no room, a third level beside the second', async () => {
    const { page, context, box, errors } = await editorWith(FIXTURE);
    await page.mouse.click(box.x + box.width - 5, box.y + box.height - 5, { button: 'right' });
    const menu = await page.locator('#ctxMenu').boundingBox();
    assert.ok(menu.x + menu.width <= 1440 - 4 + 0.5 && menu.y + menu.height <= 900 - 4 + 0.5, `menu at ${JSON.stringify(menu)}`);
    assert.ok(Math.abs(menu.x + menu.width - (1440 - 4)) < 1, 'moved left only as far as needed');

    await page.mouse.click(box.x + box.width - 10, box.y + 104 + 60, { button: 'right' });
    const clipMenu = await page.locator('#ctxMenu').boundingBox();
    const more = rowOf(page, '#ctxMenu', 'More editing');
    await more.hover();
    const moreBox = await more.boundingBox();
    const sub = await page.locator('#ctxSub').boundingBox();
    assert.ok(sub.x + sub.width <= moreBox.x - 1, `the submenu opens to the left: ${JSON.stringify({ sub, moreBox })}`);
    assert.ok(Math.abs(sub.y - (moreBox.y - 4)) < 1 || sub.y + sub.height <= 900 - 4 + 0.5, 'top at the row\'s top − 4 px, or kept inside');
    const repeat = rowOf(page, '#ctxSub', 'Repeat');
    await repeat.hover();
    const deep = page.locator('.ctxDeep').first();
    assert.equal(await deep.isVisible(), true);
    const deepBox = await deep.boundingBox();
    const repeatBox = await repeat.boundingBox();
    // The second level lies left of the first, so the third has room to its right again.
    assert.ok(Math.abs(deepBox.x - (repeatBox.x + repeatBox.width + 2)) < 1.5, `the third level beside the second: ${JSON.stringify({ deepBox, repeatBox })}`);
    assert.equal(await deep.evaluate((el) => getComputedStyle(el).zIndex), '52');
    await rowOf(page, '#ctxSub', 'Group selected clips').hover();
    assert.equal(await deep.isVisible(), false, 'a plain row closes the deeper level');
    await rowOf(page, '#ctxMenu', 'Copy').hover();
    assert.equal(await page.locator('#ctxSub').isVisible(), false, 'a plain row closes the submenu of another');
    assert.ok(clipMenu.x >= 4);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('conditional items of the clip and empty-space menus; a disabled row is inert', async () => {
    const { page, context, box } = await editorWith(FIXTURE);
    const at = (beat, row) => [box.x + beat * 24 + 10, box.y + row * 104 + 60];
    await page.mouse.click(...at(5, 0), { button: 'right' });
    let items = await labels(page);
    assert.equal(items[0], 'Split here');
    assert.ok(!items.includes('Paste attributes'), 'no attributes copied yet');
    assert.deepEqual(await selection(page), ['c1'], 'only the clip, not its group');
    await rowOf(page, '#ctxMenu', 'More editing').hover();
    assert.ok((await labels(page, '#ctxSub')).includes('Ungroup'));
    await rowOf(page, '#ctxMenu', 'Copy').click();
    assert.equal(await page.locator('#ctxMenu').isVisible(), false, 'choosing closes the menu');

    await page.mouse.click(...at(30, 1), { button: 'right' });
    items = await labels(page);
    assert.ok(items.includes('Paste attributes'), 'after a copy');
    await rowOf(page, '#ctxMenu', 'More editing').hover();
    assert.ok(!(await labels(page, '#ctxSub')).includes('Ungroup'), 'an ungrouped clip has no Ungroup');

    // In a plain browser the add-ons cannot be installed: their disabled row does nothing.
    await page.click('#menubar >> text=Help');
    const install = rowOf(page, '#ctxMenu', 'Install stem separation');
    assert.equal(await install.evaluate((el) => el.classList.contains('disabled')), true);
    await install.click();
    assert.equal(await page.locator('#ctxMenu').isVisible(), true, 'a disabled row keeps the menu open');
    await page.keyboard.press('Escape');
    await page.mouse.click(...at(5, 2), { button: 'right' });
    items = await labels(page);
    assert.equal(items[0], 'Use this take for the loop region (comp)');
    await rowOf(page, '#ctxMenu', 'Use this take').click();
    assert.equal(await page.textContent('#toast'), 'Comp: "Take" used for the loop region on "Track 1"');

    await page.mouse.click(...at(2, 0), { button: 'right' });
    items = await labels(page);
    assert.deepEqual(items.slice(0, 3), ['Import tracks here…', 'Paste here', 'Select all']);
    assert.equal(items.at(-1), 'Reset track height', 'on a track it ends with the track menu');
    await page.keyboard.press('Escape');
    await page.mouse.click(box.x + 60, box.y + 3 * 104 + 3, { button: 'right' });
    items = await labels(page);
    assert.equal(items.at(-1), 'Add track', 'below the last track');
    await rowOf(page, '#ctxMenu', 'Add track').click();
    assert.equal(await page.evaluate(async () => (await import('./app/arrange/model.js')).state.tracks.length), 4);
    await context.close();
  });

  test('a selected clip keeps the selection; a fade handle offers the shapes, ticked when shared', async () => {
    const { page, context, box } = await editorWith({ ...FIXTURE, selected: ['c1', 'c2', 'c4'] });
    await page.mouse.click(box.x + 4 * 24 + 40, box.y + 60, { button: 'right' });
    assert.deepEqual(await selection(page), ['c1', 'c2', 'c4']);
    await page.keyboard.press('Escape');
    await page.mouse.click(box.x + 4 * 24 + 3, box.y + 10, { button: 'right' });
    assert.deepEqual(await labels(page), ['Fast', 'Linear', 'Slow', 'Smooth (S-curve)', 'Sharp']);
    const ticked = await page.$$eval('#ctxMenu > .item.checked .text', (els) => els.map((e) => e.textContent));
    assert.deepEqual(ticked, ['Linear'], 'clips without a shape count as linear');
    assert.equal(await page.locator('#ctxMenu > .item svg polyline').count(), 5);
    await rowOf(page, '#ctxMenu', 'Slow').click();
    assert.equal(await clipField(page, 'c4', 'fadeInCurve'), 'slow');
    assert.equal(await clipField(page, 'c4', 'fadeIn'), 1, 'a 4-beat clip gets a 1-beat fade');
    assert.equal(await clipField(page, 'c2', 'fadeIn'), 0.5, 'a 2-beat clip gets a 0.5-beat fade');
    await context.close();
  });
});
