// The MIDI dialog in a plain browser over a stand-in MIDI access: the status line, learning,
// moving a control to another action, removing, and the fader it drives.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { untilStarted } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

// One input named with markup (names are text); `__midi.send(bytes)` plays the controller,
// `__midi.plug(name)` adds a device.
const FAKE_ACCESS = () => {
  const inputs = new Map();
  const access = { inputs, sysexEnabled: false, onstatechange: null };
  const plug = (name) => {
    inputs.set(name, { name, onmidimessage: null });
    access.onstatechange?.({ port: inputs.get(name) });
  };
  plug('<b>Pads</b>');
  window.__midi = {
    plug,
    send: (bytes) => inputs.get('<b>Pads</b>').onmidimessage?.({ data: Uint8Array.from(bytes) }),
  };
  navigator.requestMIDIAccess = async () => access;
};

async function loadEditor(initScript) {
  const editor = await openEditor(session, { initScript });
  await editor.page.goto(session.url + 'index.html');
  await untilStarted(editor.page);
  return editor;
}

const row = (page, id) => page.locator(`#midiDlg .midi-row[data-action="${id}"]`);

describe('the MIDI dialog', () => {
  test('learns a control, moves it to another action and drives the master fader', async () => {
    const { page } = await loadEditor(FAKE_ACCESS);
    await page.click('#btnMidi');
    const status = page.locator('#midiDlg .midi-status');
    await page.waitForFunction(() => document.querySelector('#midiDlg .midi-status').textContent !== '');
    assert.equal(await status.textContent(), 'Connected: <b>Pads</b>');
    assert.equal(await page.locator('#midiDlg .midi-row').count(), 34);
    assert.equal(await row(page, 'master').locator('span').first().textContent(), 'Master volume (knob/fader)');

    await row(page, 'master').getByRole('button', { name: 'Learn' }).click();
    assert.equal(await row(page, 'master').locator('button').first().textContent(), 'Waiting…');
    await page.evaluate(() => window.__midi.send([0xb0, 7, 10]));
    assert.equal(await row(page, 'master').locator('.midi-control').textContent(), 'CC 7 · ch 1');
    assert.equal(await row(page, 'master').locator('button').first().textContent(), 'Learn');
    assert.equal(await page.textContent('#masterVal'), '0.0 dB', 'the learning message does nothing else');

    await page.evaluate(() => window.__midi.send([0xb0, 7, 127]));
    assert.equal(await page.textContent('#masterVal'), '+6.0 dB');
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('corvessa:midi'))), { master: 'cc:0:7' });

    await row(page, 'play').getByRole('button', { name: 'Learn' }).click();
    await page.evaluate(() => window.__midi.send([0xb0, 7, 0]));
    assert.equal(await row(page, 'master').locator('.midi-control').textContent(), '—');
    assert.equal(await row(page, 'play').locator('.midi-control').textContent(), 'CC 7 · ch 1');

    await page.evaluate(() => window.__midi.plug('Keys'));
    assert.equal(await status.textContent(), 'Connected: <b>Pads</b>, Keys');

    await row(page, 'play').getByRole('button', { name: '✕' }).click();
    assert.equal(await row(page, 'play').locator('.midi-control').textContent(), '—');
    assert.equal(await page.evaluate(() => localStorage.getItem('corvessa:midi')), '{}');
    await page.getByRole('button', { name: 'Done' }).click();
    assert.equal(await page.locator('#midiDlg').isHidden(), true);
  });

  test('Escape closes the dialog and ends learning, so a control moved afterwards is mapped to nothing', async () => {
    const { page } = await loadEditor(FAKE_ACCESS);
    await page.click('#btnMidi');
    await row(page, 'master').getByRole('button', { name: 'Learn' }).click();
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#midiDlg').isHidden(), true);
    await page.evaluate(() => window.__midi.send([0xb0, 7, 127]));
    assert.equal(await page.evaluate(() => localStorage.getItem('corvessa:midi')), null, 'nothing was learned');
    assert.equal(await page.textContent('#masterVal'), '0.0 dB');
  });

  // No MIDI in the page, and MIDI access refused as the program refuses it without a sequencer.
  const NO_MIDI = [
    ['a page without MIDI', () => { delete Navigator.prototype.requestMIDIAccess; },
      'MIDI is not supported here — use Chrome or Edge, or the desktop app'],
    ['a refused MIDI access', () => {
      navigator.requestMIDIAccess = () => Promise.reject(new DOMException('MIDI is unavailable: the ALSA sequencer could not be opened (No such file or directory)', 'NotSupportedError'));
    }, 'MIDI is unavailable: the ALSA sequencer could not be opened (No such file or directory)'],
  ];
  for (const [name, initScript, reason] of NO_MIDI) {
    test(`${name} says why in the status line, and Learn says why it cannot learn instead of waiting`, async () => {
      const { page } = await loadEditor(initScript);
      await page.click('#btnMidi');
      await page.waitForFunction(() => document.querySelector('#midiDlg .midi-status').textContent !== '');
      assert.equal(await page.textContent('#midiDlg .midi-status'), reason);
      await row(page, 'master').getByRole('button', { name: 'Learn' }).click();
      assert.equal(await row(page, 'master').locator('button').first().textContent(), 'Learn');
      assert.equal(await page.textContent('#toast'), `Can't learn — ${reason}`);
    });
  }

  test('a Learn pressed while the connection is still asked for ends with the reason when it is refused', async () => {
    const { page } = await loadEditor(() => {
      navigator.requestMIDIAccess = () => new Promise((resolve, reject) => { window.__refuseMidi = () => reject(new Error('MIDI is off')); });
    });
    await page.click('#btnMidi');
    await row(page, 'master').getByRole('button', { name: 'Learn' }).click();
    assert.equal(await row(page, 'master').locator('button').first().textContent(), 'Waiting…');
    await page.evaluate(() => window.__refuseMidi());
    await page.waitForFunction(() => document.querySelector('#midiDlg .midi-status').textContent === 'MIDI is off');
    assert.equal(await row(page, 'master').locator('button').first().textContent(), 'Learn');
    assert.equal(await page.textContent('#toast'), "Can't learn — MIDI is off");
  });
});
