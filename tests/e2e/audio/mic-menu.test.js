// The "▾" menu beside Rec over Chromium's fake media devices: the inputs once their names may be
// shown, choosing one, the exclusive punch-in and loop recording, and all of it after a reload.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { untilStarted } from '../support/arrangement.js';

let session;
before(async () => {
  session = await startPageSession({ browserArgs: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'] });
});
after(() => session.close());

const menuLabels = (page) => page.$$eval('#ctxMenu .item', (rows) => rows.map((r) => r.textContent + (r.classList.contains('checked') ? ' ✓' : '')));
const pick = (page, label) => page.locator('#ctxMenu .item', { hasText: label }).first().click();
const openMenu = async (page) => {
  await page.click('#btnRecIn');
  await page.locator('#ctxMenu').waitFor({ state: 'visible' });
};

describe('the recording input menu', () => {
  test('asks for the input names, chooses an input and keeps the options exclusive and stored', async () => {
    const { page, errors } = await openEditor(session);
    await page.goto(session.url + 'index.html');
    await untilStarted(page);
    assert.equal(await page.getAttribute('#btnRecIn', 'title'), 'Input: default (Windows/Mac setting) — click to change');

    await openMenu(page);
    let labels = await menuLabels(page);
    assert.equal(labels[0], 'Default input (system setting) ✓');
    const inputs = labels.slice(1, labels.findIndex((l) => l.startsWith('Count-in: off')));
    assert.deepEqual(inputs, ['Fake Audio Input 1', 'Fake Audio Input 2']);

    await pick(page, 'Fake Audio Input 2');
    assert.equal(await page.textContent('#toast'), 'Recording from: Fake Audio Input 2');
    assert.equal(await page.getAttribute('#btnRecIn', 'title'), 'Input: Fake Audio Input 2 — click to change');

    await openMenu(page);
    await pick(page, 'Loop recording: every pass is a take');
    await openMenu(page);
    await pick(page, 'Punch-in: record only inside the loop region');
    assert.equal(await page.textContent('#toast'), 'Punch-in on: set the loop region over the part to redo, select its track, and press Rec');
    await openMenu(page);
    await pick(page, 'Count-in: 2 bars');

    await page.reload();
    await untilStarted(page);
    assert.equal(await page.getAttribute('#btnRecIn', 'title'), 'Input: Fake Audio Input 2 — click to change');
    await openMenu(page);
    labels = await menuLabels(page);
    assert.ok(labels.includes('Fake Audio Input 2 ✓'), labels.join(' | '));
    assert.ok(labels.includes('Count-in: 2 bars ✓'));
    assert.ok(labels.includes('Punch-in: record only inside the loop region ✓'));
    assert.ok(labels.includes('Loop recording: every pass is a take'), 'loop recording went off');
    assert.deepEqual(errors, []);
  });

  test('inputs without names offer to show them, and the menu comes back with the names', async () => {
    // Devices listed without labels until the page has opened the microphone once.
    const { page } = await openEditor(session, {
      initScript: () => {
        const devices = navigator.mediaDevices;
        const list = devices.enumerateDevices.bind(devices);
        const open = devices.getUserMedia.bind(devices);
        let allowed = false;
        devices.getUserMedia = (c) => open(c).then((s) => ((allowed = true), s));
        devices.enumerateDevices = async () => (await list()).map((d) => (allowed ? d : { kind: d.kind, deviceId: d.deviceId, label: '' }));
      },
    });
    await page.goto(session.url + 'index.html');
    await untilStarted(page);
    await openMenu(page);
    const unnamed = await menuLabels(page);
    assert.deepEqual(unnamed.slice(0, 4), ['Default input (system setting) ✓', 'Input 1', 'Input 2', 'Show input names (asks for microphone access)']);
    await pick(page, 'Show input names (asks for microphone access)');
    await page.waitForFunction(() => document.querySelector('#ctxMenu').textContent.includes('Fake Audio Input 1'));
    assert.deepEqual((await menuLabels(page)).slice(1, 3), ['Fake Audio Input 1', 'Fake Audio Input 2']);
  });

  // Devices listed as the page sees them before it may use the microphone: `ids` false lists
  // them without ids too; `failure` makes every request for a stream fail with that error name.
  const withDevicesHidden = (options) => ({ content: `(${(({ ids, failure }) => {
    const devices = navigator.mediaDevices;
    const list = devices.enumerateDevices.bind(devices);
    const open = devices.getUserMedia.bind(devices);
    let allowed = false;
    devices.getUserMedia = (c) => (failure ? Promise.reject(new DOMException('Requested device not found', failure))
      : open(c).then((stream) => ((allowed = true), stream)));
    devices.enumerateDevices = async () => (await list()).map((d) => (allowed ? d : { kind: d.kind, deviceId: ids ? d.deviceId : '', label: '' }));
  }).toString()})(${JSON.stringify(options)})` });

  test('inputs hidden until access is given: opening the menu asks for it and lists them by name', async () => {
    const { page, errors } = await openEditor(session, { initScript: withDevicesHidden({ ids: false }) });
    await page.goto(session.url + 'index.html');
    await untilStarted(page);
    await openMenu(page);
    assert.deepEqual((await menuLabels(page)).slice(0, 3), ['Default input (system setting) ✓', 'Fake Audio Input 1', 'Fake Audio Input 2']);
    assert.deepEqual(errors, []);
  });

  for (const [failure, toast, offered] of [
    ['NotAllowedError', 'Microphone access was refused', 'Show input names (asks for microphone access)'],
    ['NotFoundError', 'No microphone: Requested device not found', 'Show input names (asks for microphone access)'],
  ]) {
    test(`hidden inputs and a request that fails with ${failure}: the menu offers the default input and to ask again, and says why`, async () => {
      const { page } = await openEditor(session, { initScript: withDevicesHidden({ ids: false, failure }) });
      await page.goto(session.url + 'index.html');
      await untilStarted(page);
      await openMenu(page);
      const labels = await menuLabels(page);
      assert.deepEqual(labels.slice(0, 2), ['Default input (system setting) ✓', offered]);
      assert.ok(!labels.includes('No inputs found — plug one in'), labels.join(' | '));
      assert.equal(await page.textContent('#toast'), toast);
    });
  }

  test('"Show input names" says what failed when no microphone can be opened', async () => {
    const { page } = await openEditor(session, { initScript: withDevicesHidden({ ids: true, failure: 'NotFoundError' }) });
    await page.goto(session.url + 'index.html');
    await untilStarted(page);
    await openMenu(page);
    await pick(page, 'Show input names (asks for microphone access)');
    await page.waitForFunction(() => document.querySelector('#toast').textContent !== '');
    assert.equal(await page.textContent('#toast'), 'No microphone: Requested device not found');
  });

  test('a damaged stored value gives the defaults', async () => {
    const { page } = await openEditor(session, {
      initScript: () => {
        localStorage.setItem('corvessa:recopts', '{broken');
        localStorage.setItem('corvessa:micId', '"x"');
      },
    });
    await page.goto(session.url + 'index.html');
    await untilStarted(page);
    assert.equal(await page.getAttribute('#btnRecIn', 'title'), 'Input: default (Windows/Mac setting) — click to change');
    await openMenu(page);
    const labels = await menuLabels(page);
    for (const label of ['Default input (system setting) ✓', 'Count-in: off ✓', 'Hear yourself: off ✓']) assert.ok(labels.includes(label), label);
  });
});
