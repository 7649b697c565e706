// A long library list in Chromium: every row stays in the document with its cells, only the
// rows near the view are laid out, and scrolling, resizing and a search bring the right rows
// in at their places.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session?.close());

const COUNT = 3000;

async function openLongList() {
  const editor = await openEditor(session);
  const { page } = editor;
  await page.goto(session.url + 'index.html');
  await page.waitForFunction(() => document.querySelector('#libList')?.childElementCount);
  await page.evaluate(async (count) => {
    const { editor: model } = await import('/app/arrange/model.js');
    const panel = await import('/app/library/library-panel.js');
    for (let i = 0; i < count; i++) {
      const path = `Album/Track ${String(i).padStart(4, '0')}.mp3`;
      model.sources.set(`Music/${path}`, { id: `Music/${path}`, name: path.split('/').pop(), path, folder: 'Music',
        analyzed: true, error: false, bpm: 120, key: null, duration: 90, file: null });
      model.libOrder.push(`Music/${path}`);
    }
    panel.renderLibrary();
    window.libPanel = panel;
  }, COUNT);
  return editor;
}

const settle = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

// What the list shows: its rows, the rendered ones, and the row under the view's top and bottom edges.
const listState = (page) => page.evaluate(() => {
  const list = document.querySelector('#libList');
  const rows = [...list.querySelectorAll('.lib-row')];
  const box = list.getBoundingClientRect();
  const nameAt = (y) => document.elementFromPoint(box.left + 100, y)?.closest('.lib-row')?.children[1].textContent ?? null;
  return {
    rows: rows.length, cells: rows.every((row) => row.children.length === 6),
    rendered: rows.filter((row) => row.getClientRects().length).length,
    scrollHeight: list.scrollHeight, top: nameAt(box.top + 2), bottom: nameAt(box.top + list.clientHeight - 2),
  };
});

const scrollToRow = (page, index) => page.evaluate((top) => { document.querySelector('#libList').scrollTop = top; }, index * 31);

test('a long list keeps every row, lays out those near the view, and scrolling shows each row at its place', async () => {
  const { page, context } = await openLongList();
  const start = await listState(page);
  assert.equal(start.rows, COUNT);
  assert.ok(start.cells);
  assert.ok(start.rendered < 200, `rendered ${start.rendered}`);
  assert.equal(start.scrollHeight, COUNT * 31, 'the list is as tall as all its rows');
  assert.equal(start.top, 'Track 0000');

  await scrollToRow(page, 1500);
  await settle(page);
  const middle = await listState(page);
  assert.equal(middle.top, 'Track 1500');
  assert.ok(middle.bottom, 'rows down to the bottom edge');
  assert.equal(middle.scrollHeight, COUNT * 31);

  await scrollToRow(page, COUNT);
  await settle(page);
  assert.equal((await listState(page)).bottom, `Track ${COUNT - 1}`);

  await scrollToRow(page, 1500);
  await settle(page);
  await page.click('[data-id="Music/Album/Track 1501.mp3"] .lib-name');
  assert.equal(await page.evaluate(async () => (await import('/app/ui/ui.js')).ui.activeLibId), 'Music/Album/Track 1501.mp3');
  await context.close();
});

test('a row out of view is refreshed in place and shows its new values once scrolled to', async () => {
  const { page, context } = await openLongList();
  await page.evaluate(async () => {
    const { editor } = await import('/app/arrange/model.js');
    const src = editor.sources.get('Music/Album/Track 2500.mp3');
    src.bpm = 97;
    window.libPanel.updateLibRow(src);
  });
  await scrollToRow(page, 2500);
  await settle(page);
  assert.equal((await listState(page)).top, 'Track 2500');
  assert.equal(await page.textContent('[data-id="Music/Album/Track 2500.mp3"] .lib-bpm'), '97.0');
  await context.close();
});

test('a taller panel and a search that shortens a scrolled list still show rows to the edges', async () => {
  const { page, context } = await openLongList();
  // Taller than the rows laid out beyond the first view.
  await page.setViewportSize({ width: 1280, height: 4000 });
  await page.evaluate(() => document.documentElement.style.setProperty('--bottom-h', '3600px'));
  await settle(page);
  const taller = await listState(page);
  assert.equal(taller.top, 'Track 0000');
  assert.ok(taller.bottom, 'rows down to the bottom edge of the taller list');
  await page.evaluate(() => document.documentElement.style.removeProperty('--bottom-h'));
  await page.setViewportSize({ width: 1280, height: 720 });

  await scrollToRow(page, 2000);
  await settle(page);
  await page.fill('#libSearch', 'track 01');
  await page.waitForFunction(() => document.querySelectorAll('#libList .lib-row').length === 100);
  await settle(page);
  const searched = await listState(page);
  assert.equal(searched.scrollHeight, 100 * 31, 'the list holds its 100 rows');
  assert.ok(searched.top && searched.bottom, `rows at both edges: ${searched.top} … ${searched.bottom}`);
  assert.equal(searched.bottom, 'Track 0199');
  await context.close();
});
