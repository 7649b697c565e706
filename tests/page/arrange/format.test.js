import { test } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../../page/app/arrange/model.js';
import { fmtBars, fmtTime, stripExt } from '../../../page/app/arrange/format.js';

test('bars.beats.ticks, including beats a hair below their tick', () => {
  state.beatsPerBar = 4;
  const cases = [[0, '1.1.000'], [5.5, '2.2.500'], [0.9999, '1.1.999'], [4, '2.1.000'], [2.001, '1.3.001'],
    [1.001 * 3, '1.4.003'], [0.1 + 0.2, '1.1.300'], [1023.999, '256.4.999'], [12345.678, '3087.2.678']];
  for (const [beat, text] of cases) assert.equal(fmtBars(beat), text, `beat ${beat}`);
  state.beatsPerBar = 3;
  assert.equal(fmtBars(7.25), '3.2.250');
  state.beatsPerBar = 4;
});

test('minutes and seconds, rounding milliseconds before carrying into the minute', () => {
  const cases = [[65.25, true, '1:05.250'], [65.25, false, '1:05'], [3725, true, '62:05.000'], [0, true, '0:00.000'],
    [59.9996, true, '1:00.000'], [59.9994, true, '0:59.999'], [119.99951, true, '2:00.000'], [59.9996, false, '0:59'],
    [0.0005, true, '0:00.001'], [Infinity, true, '—'], [NaN, true, '—'], [undefined, true, '—'], [null, false, '—']];
  for (const [sec, ms, text] of cases) assert.equal(fmtTime(sec, ms), text, `${sec} ${ms}`);
  assert.equal(fmtTime(65.25), '1:05.250');
});

test('file names lose their last extension only', () => {
  for (const [name, bare] of [['Song.final.mp3', 'Song.final'], ['noext', 'noext'], ['a.wav', 'a']]) assert.equal(stripExt(name), bare);
});
