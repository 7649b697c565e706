import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../../page/app/arrange/model.js';
import { parseProjectPosition } from '../../../page/app/arrange/positions.js';
import { secToBeat } from '../../../page/app/arrange/tempo-map.js';
import { freshArrangement } from '../support/arrangement-fixture.js';

describe('typed project positions', () => {
  beforeEach(() => freshArrangement());

  test('times: seconds, m:ss and h:mm:ss, parts after the first below 60, at most 7 days', () => {
    const cases = [
      ['90', 90], ['1:30', 90], ['1:30.000', 90], ['0:01:30', 90], [' 1:30.5 ', 90.5], ['0', 0], ['90.25', 90.25],
      ['168:00:00', 604800], ['10080:00', 604800], ['604800', 604800],
      ['1:75', null], ['1:30:00:00', null], ['168:00:01', null], ['604800.001', null], ['', null], ['-5', null], ['1:', null],
      [':30', null], ['1:3a', null], ['1.2.3', null], ['1:60', null], ['1e3', null], ['0x10', null],
    ];
    for (const [text, sec] of cases) {
      const beat = parseProjectPosition(text, 'time');
      if (sec === null) assert.equal(beat, null, text);
      else assert.ok(Math.abs(beat - sec * 2) < 1e-9, `${text} -> ${beat}`);
    }
  });

  test('bars: bar.beat with 1 to 3 digits of ticks in thousandths of a beat', () => {
    const cases = [
      ['5.1.000', 16], ['5.4.500', 19.5], ['5.1.5', 16.005], ['1.1', 0], ['1.1.000', 0], [' 2.3.25 ', 6.025], ['12.4.999', 47.999],
      ['5.5', null], ['0.1', null], ['5.0', null], ['5.1.0000', null], ['5', null], ['5.1.', null], ['a.1', null], ['5,1', null],
    ];
    for (const [text, beat] of cases) {
      const got = parseProjectPosition(text, 'bars');
      if (beat === null) assert.equal(got, null, text);
      else assert.ok(Math.abs(got - beat) < 1e-9, `${text} -> ${got}`);
    }
    state.beatsPerBar = 3;
    assert.equal(parseProjectPosition('2.3', 'bars'), 5);
    assert.equal(parseProjectPosition('2.4', 'bars'), null);
  });

  test('a typed time goes through the tempo map, not the start tempo alone', () => {
    state.tempos.push({ id: 'tm1', beat: 8, bpm: 60 });
    // 8 beats at 120 BPM take 4 s; the next 6 s at 60 BPM are 6 beats.
    assert.ok(Math.abs(parseProjectPosition('10', 'time') - 14) < 1e-9);
    assert.equal(parseProjectPosition('10', 'time'), secToBeat(10));
  });
});
