// The controller in the editor: learning through a message, the mixer following every message
// while the headers are drawn once per frame, the stored map.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { fillHooks } from '../../../page/app/hooks.js';
import { defaultFx } from '../../../page/app/arrange/fx-record.js';
import { MIDI_KEY, midiDb } from '../../../page/app/audio/midi-map.js';
import { connectStoredMidi, midi, onMidiMessage } from '../../../page/app/audio/midi-control.js';

const frames = [];
const stored = new Map();
globalThis.requestAnimationFrame = (fn) => frames.push(fn);
globalThis.localStorage = { getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => stored.set(k, v) };
let headerRenders = 0;
fillHooks({ renderHeaders: () => headerRenders++, setDirty: (on) => (editor.unsaved = on) });

const send = (...data) => onMidiMessage({ data: Uint8Array.from(data) });
const track = (id) => ({ id, name: id, volume: 1, pan: 0, mute: false, fx: defaultFx() });

beforeEach(() => {
  state.tracks = [track('a'), track('b')];
  editor.focusTrackId = 'b';
  editor.unsaved = false;
  midi.map = {};
  midi.learn = null;
  midi.held.clear();
  while (frames.length) frames.shift()();
  headerRenders = 0;
  stored.clear();
});

test('a message while learning maps the control and does nothing else', () => {
  midi.map = { vol1: 'cc:0:7' };
  midi.learn = 'filter2';
  send(0xb0, 7, 0);
  assert.deepEqual(midi.map, { filter2: 'cc:0:7' });
  assert.equal(midi.learn, null);
  assert.equal(state.tracks[0].volume, 1);
  assert.deepEqual(JSON.parse(stored.get(MIDI_KEY)), { filter2: 'cc:0:7' });
  send(0xb0, 7, 0);
  assert.equal(state.tracks[1].fx.filter, -1);
});

test('a fast fader changes the volume on every message and the headers once per frame', () => {
  midi.map = { vol1: 'cc:0:7', fvol: 'cc:0:8', mute2: 'cc:0:9' };
  for (let v = 0; v <= 100; v += 10) send(0xb0, 7, v);
  assert.equal(state.tracks[0].volume, midiDb(100));
  send(0xb0, 8, 127);
  assert.equal(state.tracks[1].volume, midiDb(127));
  send(0xb0, 9, 127);
  send(0xb0, 9, 0);
  send(0xb0, 9, 127);
  assert.equal(state.tracks[1].mute, false);
  assert.equal(frames.length, 1);
  frames.shift()();
  assert.equal(headerRenders, 1);
  assert.equal(editor.unsaved, true);
});

test('a track number past the last track does nothing', () => {
  midi.map = { vol8: 'cc:0:7' };
  send(0xb0, 7, 0);
  assert.deepEqual(state.tracks.map((t) => t.volume), [1, 1]);
  assert.equal(frames.length, 0);
});

test('at start a stored map connects silently; an empty one does not ask', async () => {
  let asked = 0;
  const input = { name: 'Pads' };
  globalThis.navigator = { requestMIDIAccess: async () => (asked++, { inputs: new Map([['1', input]]) }) };
  stored.set(MIDI_KEY, '{}');
  connectStoredMidi();
  assert.equal(asked, 0);
  stored.set(MIDI_KEY, '{"master":"cc:0:7"}');
  connectStoredMidi();
  await midi.connecting;
  assert.equal(asked, 1);
  assert.equal(input.onmidimessage, onMidiMessage);
  assert.deepEqual(midi.map, { master: 'cc:0:7' });
});
