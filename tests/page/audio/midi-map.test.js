// Controller mapping: the fader law, the filter detent, message parsing, learning and the
// once-per-press rule.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  MIDI_ACTIONS, controlLabel, learnControl, midiDb, midiFilter, midiHits, parseMidiMap, parseMidiMessage,
} from '../../../page/app/audio/midi-map.js';

const db = (gain) => 20 * Math.log10(gain);

test('the fader law: silence at 0, +6 dB at the top, unity near 105', () => {
  assert.equal(midiDb(0), 0);
  for (const [v, expected, within] of [[127, 6, 1e-9], [105, 0, 0.05], [64, -13.1, 0.05], [1, -54.1, 0.05]]) {
    assert.ok(Math.abs(db(midiDb(v)) - expected) < within, `${v}: ${db(midiDb(v))} dB`);
  }
  for (let v = 1; v < 127; v++) assert.ok(midiDb(v + 1) > midiDb(v), `rises at ${v}`);
});

test('the DJ filter: a detent of one step around 64, full low-pass at 0 and high-pass at 127', () => {
  for (const [v, expected] of [[63, 0], [64, 0], [65, 0], [0, -1], [127, 1], [62, -2 / 64], [66, 2 / 63], [32, -0.5]]) {
    assert.equal(midiFilter(v), expected, `at ${v}`);
  }
});

test('messages: control changes and note-ons count, the rest is ignored', () => {
  const cases = [
    [[0xb0, 7, 100], { key: 'cc:0:7', value: 100, pressed: true }],
    [[0xbf, 1, 63], { key: 'cc:15:1', value: 63, pressed: false }],
    [[0xb3, 20], { key: 'cc:3:20', value: 0, pressed: false }],
    [[0x99, 36, 90], { key: 'note:9:36', value: 90, pressed: true }],
    [[0x90, 36, 0], null],
    [[0x80, 36, 64], null],
    [[0xf8], null],
    [[0xe0, 0, 64], null],
    [[], null],
  ];
  for (const [data, expected] of cases) assert.deepEqual(parseMidiMessage(data), expected, JSON.stringify(data));
});

test('the 34 actions in order: transport, master, the selected track, then per track', () => {
  assert.equal(MIDI_ACTIONS.length, 34);
  assert.deepEqual(MIDI_ACTIONS.slice(0, 13).map((a) => a.id),
    ['play', 'stop', 'rec', 'loop', 'metro', 'marker', 'split', 'master', 'fvol', 'ffilter', 'vol1', 'filter1', 'mute1']);
  assert.deepEqual(MIDI_ACTIONS.at(-1), { id: 'mute8', label: 'Track 8: mute', kind: 'button' });
  assert.deepEqual(MIDI_ACTIONS[8], { id: 'fvol', label: 'Selected track: volume', kind: 'knob' });
});

test('learning a control takes it from the action that had it', () => {
  const map = { play: 'cc:0:20', master: 'cc:0:7' };
  learnControl(map, 'vol1', 'cc:0:7');
  assert.deepEqual(map, { play: 'cc:0:20', vol1: 'cc:0:7' });
  learnControl(map, 'play', 'note:0:36');
  assert.deepEqual(map, { play: 'note:0:36', vol1: 'cc:0:7' });
});

test('buttons fire once per press, knobs take every value, notes fire on every note-on', () => {
  const map = { play: 'cc:0:20', master: 'cc:0:7', marker: 'note:9:36', fvol: 'note:9:40' };
  const held = new Set();
  const steps = [
    [[0xb0, 20, 127], [{ id: 'play', value: 127 }]],
    [[0xb0, 20, 127], []], // held: no repeat
    [[0xb0, 20, 100], []],
    [[0xb0, 20, 0], []], // release
    [[0xb0, 20, 127], [{ id: 'play', value: 127 }]],
    [[0xb0, 7, 10], [{ id: 'master', value: 10 }]],
    [[0xb0, 7, 11], [{ id: 'master', value: 11 }]],
    [[0x99, 36, 90], [{ id: 'marker', value: 90 }]],
    [[0x99, 36, 80], [{ id: 'marker', value: 80 }]],
    [[0x99, 40, 77], [{ id: 'fvol', value: 77 }]], // a pad mapped to a knob gives its velocity
    [[0xb1, 20, 127], []], // another channel is another control
  ];
  for (const [data, expected] of steps) {
    assert.deepEqual(midiHits(map, held, parseMidiMessage(data)), expected, JSON.stringify(data));
  }
});

test('a stored map keeps known actions only; damaged storage gives an empty map', () => {
  assert.deepEqual(parseMidiMap('{"play":"cc:0:1","nope":"cc:0:2","stop":5}'), { play: 'cc:0:1' });
  for (const text of [null, '', '{', '[1]', '"x"', 'null']) assert.deepEqual(parseMidiMap(text), {}, String(text));
});

test('control labels', () => {
  assert.equal(controlLabel('cc:0:7'), 'CC 7 · ch 1');
  assert.equal(controlLabel('note:9:36'), 'Note 36 · ch 10');
  assert.equal(controlLabel(undefined), '—');
});
