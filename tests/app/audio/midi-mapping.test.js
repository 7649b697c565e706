// A mapped controller in the real program: bytes written to the test MIDI input move the master
// fader of a page whose map was stored before it loaded.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { launchWithMidiInput } from '../support/midi-input.js';

const PROBE = `
const report = (m) => window.webkit.messageHandlers.testReport.postMessage(JSON.stringify(m));
addEventListener('load', async () => {
  if (!localStorage.getItem('corvessa:midi')) {
    localStorage.setItem('corvessa:midi', JSON.stringify({ master: 'cc:0:7' }));
    location.reload();
    return;
  }
  // Each stage is reported, so that a page that stops says where.
  report({ stage: 'map stored' });
  // The editor connects once it has started, which may be after the load event.
  const access = await navigator.requestMIDIAccess();
  report({ stage: 'access: ' + [...access.inputs.values()].map((input) => input.name).join(', ') });
  const test = () => [...access.inputs.values()].find((input) => input.name === 'Test MIDI input');
  while (!test()?.onmidimessage) await new Promise((resolve) => setTimeout(resolve, 50));
  const shown = document.querySelector('#masterVal');
  let last = shown.textContent;
  new MutationObserver(() => {
    if (shown.textContent === last) return;
    last = shown.textContent;
    report({ master: last, slider: document.querySelector('#masterVol').value });
  }).observe(shown, { childList: true, characterData: true, subtree: true });
  report({ ready: last });
});`;

test('MIDI bytes through the FIFO move the master fader', async (t) => {
  const { app, fifo } = launchWithMidiInput(t, 'sonavell-midimap-', PROBE);
  assert.equal((await app.next('ready')).ready, '0.0 dB');
  writeFileSync(fifo, Buffer.from([0xb0, 7, 127]));
  assert.deepEqual(await app.next('master'), { master: '+6.0 dB', slider: '6' });
  writeFileSync(fifo, Buffer.from([0xb1, 7, 0, 0xb0, 7, 64]));
  assert.equal((await app.next('master')).master, '-13.1 dB');
});
