// Meter ballistics and the loudness readout's texts.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { METER_MIN, meterStep, meterX, newMeterState } from '../../../page/app/audio/meter-ballistics.js';
import { lufsClass, lufsOfEnergy, lufsText } from '../../../page/app/audio/loudness-text.js';

const FRAME_MS = 1000 / 60;

describe('meter ballistics', () => {
  test('a single full-scale peak: instant rise, 1.5 dB fall per frame, hold for 1.2 s then 1 dB per frame', () => {
    const st = newMeterState();
    assert.equal(meterStep(st, 1, 0), true);
    assert.deepEqual([st.db, st.hold], [0, 0]);
    const shown = [];
    const holds = [];
    let frame = 1;
    for (; frame * FRAME_MS <= 1200; frame++) {
      meterStep(st, 0, frame * FRAME_MS);
      shown.push(st.db);
      holds.push(st.hold);
    }
    assert.deepEqual(shown.slice(0, 3), [-1.5, -3, -4.5]);
    assert.equal(shown.at(-1), METER_MIN, 'the bar has reached the floor');
    assert.ok(holds.every((h) => h === 0), 'the hold stays at 0 dB for 1.2 s');
    meterStep(st, 0, frame++ * FRAME_MS);
    assert.equal(st.hold, -1);
    meterStep(st, 0, frame++ * FRAME_MS);
    assert.equal(st.hold, -2);
    let live = true;
    while (live) live = meterStep(st, 0, frame++ * FRAME_MS);
    assert.deepEqual([st.db, st.hold], [METER_MIN, METER_MIN]);
  });

  test('a louder level takes over the hold and restarts its time; silence reads as the floor', () => {
    const st = newMeterState();
    meterStep(st, 0.1, 0);
    meterStep(st, 0.5, 1000);
    assert.deepEqual([Math.round(st.hold * 100) / 100, st.holdAt], [-6.02, 1000]);
    assert.equal(meterStep(newMeterState(), 0, 0), false);
  });

  test('the scale spans -60..+6 dB', () => {
    assert.deepEqual([meterX(-60, 66), meterX(0, 66), meterX(6, 66)], [0, 60, 66]);
  });
});

describe('loudness readout texts', () => {
  test('minus signs, one decimal, silence and the colour classes', () => {
    const cases = [
      [-70.5, '−∞ LUFS', ''], [-23.04, '−23.0 LUFS', ''], [-16, '−16.0 LUFS', 'good'],
      [-9, '−9.0 LUFS', 'good'], [-8.96, '−9.0 LUFS', 'loud'], [0.5, '0.5 LUFS', 'loud'],
    ];
    for (const [lufs, text, cls] of cases) assert.deepEqual([lufsText(lufs), lufsClass(lufs)], [text, cls], String(lufs));
  });

  test('energy to LUFS: a summed mean square of 1 reads -0.691; silence lies far below the readout\'s floor', () => {
    assert.ok(Math.abs(lufsOfEnergy(1) - -0.691) < 1e-9);
    assert.ok(lufsOfEnergy(0) < -119);
  });
});
