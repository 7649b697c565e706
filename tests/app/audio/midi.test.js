// Web MIDI in the real program: the page's MIDI access over the host's input layer, fed by the
// test FIFO that stands in for a controller.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { launchProgram, testHome } from '../support/program.js';
import { launchWithMidiInput } from '../support/midi-input.js';

const PROBE = `
const report = (m) => window.webkit.messageHandlers.testReport.postMessage(JSON.stringify(m));
addEventListener('load', async () => {
  try {
    const access = await navigator.requestMIDIAccess({ sysex: false });
    const again = await navigator.requestMIDIAccess();
    const inputs = [...access.inputs.values()];
    for (const input of inputs) input.onmidimessage = (e) => report({ midi: [...e.data], from: input.name });
    report({ inputs: inputs.map((i) => i.name), same: again === access, sysex: access.sysexEnabled });
  } catch (error) {
    report({ failure: error.message, name: error.name });
  }
});`;

test('MIDI bytes written to the test input reach the page as messages of "Test MIDI input"', async (t) => {
  const { app, fifo } = launchWithMidiInput(t, 'sonavell-midi-', PROBE);
  const { inputs, same, sysex } = await app.next('inputs');
  assert.ok(inputs.includes('Test MIDI input'), inputs.join(', '));
  assert.equal(same, true);
  assert.equal(sysex, false);
  writeFileSync(fifo, Buffer.from([0xb0, 7, 100, 7, 101, 0xf0, 1, 2, 0xf7, 0x90, 60, 127]));
  const got = [await app.next('midi'), await app.next('midi'), await app.next('midi')];
  assert.deepEqual(got.map((m) => m.midi), [[0xb0, 7, 100], [0xb0, 7, 101], [0x90, 60, 127]]);
  assert.ok(got.every((m) => m.from === 'Test MIDI input'));
});

// Collects every message of the test input and reports each burst whole; reloads once after the
// first, so the second burst goes to a new document.
const BURST_PROBE = `
const report = (m) => window.webkit.messageHandlers.testReport.postMessage(JSON.stringify(m));
addEventListener('load', async () => {
  const load = Number(sessionStorage.getItem('loads') ?? 0) + 1;
  sessionStorage.setItem('loads', String(load));
  const access = await navigator.requestMIDIAccess();
  const input = [...access.inputs.values()].find((i) => i.name === 'Test MIDI input');
  const got = [];
  input.onmidimessage = (e) => {
    got.push([...e.data]);
    if (got.length < Number(sessionStorage.getItem('burst'))) return;
    report({ burst: got, load });
    if (load === 1) location.reload();
  };
  report({ ready: load });
});`;

test('a burst of messages arrives whole and in order, and again after a reload', async (t) => {
  const count = 1000;
  const probe = `sessionStorage.setItem('burst', '${count}');\n${BURST_PROBE}`;
  const { app, fifo } = launchWithMidiInput(t, 'sonavell-midi-', probe);
  const burst = (offset) => Array.from({ length: count }, (_, i) => [0xb0 | ((i >> 7) & 15), i & 127, (i + offset) & 127]);
  for (const load of [1, 2]) {
    assert.equal((await app.next('ready')).ready, load);
    const sent = burst(load);
    writeFileSync(fifo, Buffer.from(sent.flat()));
    const got = await app.next('burst');
    assert.equal(got.load, load);
    assert.deepEqual(got.burst, sent);
  }
});

test('without a sequencer the request fails with the reason', { skip: existsSync('/dev/snd/seq') }, async (t) => {
  const home = testHome(t, 'sonavell-midi-');
  const app = launchProgram(home, [], PROBE);
  t.after(() => app.child.kill());
  const { failure, name } = await app.next('failure');
  assert.match(failure, /^MIDI is unavailable: the ALSA sequencer could not be opened \(.+\)$/);
  assert.equal(name, 'NotSupportedError');
});
