// Recording input and options: stored values, exclusive punch-in and loop recording, the inputs
// offered and the option items.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  REC_DEFAULTS, listedInputs, parseMicChoice, parseRecOpts, recOptionItems, recTitle, withRecOpt,
} from '../../../page/app/audio/rec-options.js';

test('stored options merge over the defaults; damaged values give the defaults', () => {
  assert.deepEqual(parseRecOpts('{"countIn":2,"punch":true}'), { ...REC_DEFAULTS, countIn: 2, punch: true });
  assert.deepEqual(parseRecOpts('{"countIn":5,"monitor":"loud","loopTakes":"yes"}'), REC_DEFAULTS);
  for (const text of [null, '', '{', '[]', '7']) assert.deepEqual(parseRecOpts(text), REC_DEFAULTS, String(text));
  assert.deepEqual(parseMicChoice('{"id":"abc","label":"USB mic"}'), { id: 'abc', label: 'USB mic' });
  for (const text of [null, '{"id":3}', 'x']) assert.deepEqual(parseMicChoice(text), { id: '', label: '' });
});

test('punch-in and loop recording switch each other off', () => {
  const both = withRecOpt(withRecOpt(REC_DEFAULTS, 'loopTakes', true), 'punch', true);
  assert.deepEqual([both.punch, both.loopTakes], [true, false]);
  const back = withRecOpt(both, 'loopTakes', true);
  assert.deepEqual([back.punch, back.loopTakes], [false, true]);
  assert.deepEqual(withRecOpt(back, 'loopTakes', false).punch, false);
});

test('inputs: aliases and entries without an id are left out', () => {
  const devices = [
    { kind: 'audioinput', deviceId: 'default', label: 'Default' },
    { kind: 'audioinput', deviceId: 'communications', label: 'Comms' },
    { kind: 'audioinput', deviceId: '', label: '' },
    { kind: 'audiooutput', deviceId: 'spk', label: 'Speakers' },
    { kind: 'audioinput', deviceId: 'usb', label: 'USB mic' },
  ];
  assert.deepEqual(listedInputs(devices).map((d) => d.deviceId), ['usb']);
});

test('the tooltip names the input', () => {
  assert.equal(recTitle('', ''), 'Input: default (Windows/Mac setting) — click to change');
  assert.equal(recTitle('usb', 'USB mic'), 'Input: USB mic — click to change');
  assert.equal(recTitle('usb', ''), 'Input: chosen input — click to change');
});

test('option items: checked by the current setting, toggles with their on and off messages', () => {
  const set = [];
  const items = recOptionItems({ ...REC_DEFAULTS, countIn: 1, punch: true }, (...args) => set.push(args));
  assert.deepEqual(items.map((i) => (i === '-' ? '-' : i.label + (i.checked ? ' ✓' : ''))), [
    '-', 'Count-in: off', 'Count-in: 1 bar ✓', 'Count-in: 2 bars', '-',
    'Hear yourself: off ✓', 'Hear yourself (headphones!)', 'Hear yourself with reverb (headphones!)', '-',
    'Punch-in: record only inside the loop region ✓', 'Loop recording: every pass is a take',
  ]);
  for (const i of [3, 7, 9, 10]) items[i].run();
  assert.deepEqual(set, [
    ['countIn', 2, 'Count-in: 2 bars of clicks before recording'],
    ['monitor', 'reverb', "You'll hear your mic with reverb while recording — use headphones"],
    ['punch', false, 'Punch-in off'],
    ['loopTakes', true, 'Loop recording on: set a loop region and press Rec — each pass round the loop becomes a take'],
  ]);
});
