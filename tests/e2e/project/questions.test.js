// The save and replace questions: each is answered exactly once, a second ask while one is open
// waits for that answer, and the window's close request always ends in closing or staying.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { untilStarted } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

// A desktop window whose close button the test presses: the page's close handler gets the
// request, and `destroy` counts the windows the page let go.
function closableWindow() {
  window.__closeHandlers = [];
  window.__destroyed = 0;
  window.__invoked = [];
  window.__SHELL__ = {
    core: { invoke: async (command) => { window.__invoked.push(command); return command === 'navigation_settings_read' ? { path: '/p', data: null } : null; } },
    window: { getCurrent: () => ({ onCloseRequested: (handler) => window.__closeHandlers.push(handler), destroy: async () => { window.__destroyed += 1; } }) },
  };
}

// Presses the window's close button; answers whether the page refused the request at once.
const pressClose = (page) => page.evaluate(() => {
  let refused = false;
  for (const handler of window.__closeHandlers) handler({ preventDefault: () => { refused = true; } });
  return refused;
});
const destroyed = (page) => page.evaluate(() => window.__destroyed);
const question = (page) => page.locator('#saveText').textContent();
const BEFORE_CLOSING = "You've made changes since this project was last saved. Save them before closing?";
const BEFORE_OPENING = "You've made changes since this project was last saved. Save them before opening another project?";

async function editedProject() {
  const editor = await openEditor(session, { initScript: `(${closableWindow})()` });
  await editor.page.goto(session.url + 'index.html');
  await untilStarted(editor.page);
  await editor.page.click('#btnAddTrack');
  await editor.page.waitForFunction(() => document.title.startsWith('\u2022 '));
  return editor;
}

test('Ctrl+O while the close question is open waits for its answer; the close button still works afterwards', async () => {
  const { page, context, errors } = await editedProject();
  assert.equal(await pressClose(page), true, 'refused at once while changes are unsaved');
  await page.locator('#saveDlg').waitFor({ state: 'visible' });
  assert.equal(await question(page), BEFORE_CLOSING);

  await page.keyboard.press('Control+o');
  assert.equal(await question(page), BEFORE_CLOSING, 'the open question keeps its text and its buttons');
  await page.click('#saveCancel');
  // The close request ended in staying; then the waiting question is asked.
  await page.waitForFunction((text) => document.getElementById('saveText').textContent === text && !document.getElementById('saveDlg').hidden, BEFORE_OPENING);
  assert.equal(await destroyed(page), 0);
  await page.keyboard.press('Escape');
  await page.locator('#saveDlg').waitFor({ state: 'hidden' });
  assert.equal(await page.evaluate(() => window.__invoked.includes('pick_open_file')), false, 'Cancel opened nothing');

  // Two presses while the question is open are one question with one answer.
  assert.equal(await pressClose(page), true);
  await page.locator('#saveDlg').waitFor({ state: 'visible' });
  assert.equal(await question(page), BEFORE_CLOSING);
  assert.equal(await pressClose(page), true);
  await page.click('#saveDiscard');
  await page.waitForFunction(() => window.__destroyed > 0);
  assert.equal(await page.locator('#saveDlg').isVisible(), false);
  assert.equal(await destroyed(page), 1);
  assert.equal(await page.evaluate(() => localStorage.getItem('corvessa:autosave')), null);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a close request while another save question is open waits, then asks only while changes are still unsaved', async () => {
  const { page, context } = await editedProject();
  await page.click('#btnNew');
  await page.locator('#saveDlg').waitFor({ state: 'visible' });
  assert.equal(await pressClose(page), true);
  await page.click('#saveDiscard');
  // "Don't Save" started the new project: nothing is unsaved, so the window goes without asking.
  await page.waitForFunction(() => window.__destroyed === 1);
  assert.equal(await page.locator('#saveDlg').isVisible(), false);
  assert.equal(await page.evaluate(async () => (await import('./app/arrange/model.js')).state.tracks.length), 0);
  await context.close();
});

test('a second replace question waits for the first one\'s answer', async () => {
  const { page, context } = await editedProject();
  const answers = page.evaluate(async () => {
    const { askReplace } = await import('./app/project/questions.js');
    return Promise.all([askReplace(['one.wav']), askReplace(['two.wav', 'three.wav'])]);
  });
  await page.locator('#replaceDlg').waitFor({ state: 'visible' });
  assert.equal(await page.locator('#replaceTitle').textContent(), '\u201cone.wav\u201d already exists');
  await page.click('#replaceKeep');
  await page.waitForFunction(() => document.getElementById('replaceTitle').textContent === '2 of these files already exist' && !document.getElementById('replaceDlg').hidden);
  await page.keyboard.press('Escape');
  assert.deepEqual(await answers, ['keep', 'cancel']);
  await context.close();
});
