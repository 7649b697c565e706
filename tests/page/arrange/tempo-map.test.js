import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../../page/app/arrange/model.js';
import { beatToSec, bpmAt, secToBeat, spb, tempoRevision, tempoSegs } from '../../../page/app/arrange/tempo-map.js';
import { close } from '../support/close.js';

function tempoMap(bpm, tempos) {
  state.bpm = bpm;
  state.tempos = tempos;
}

describe('tempo map', () => {
  beforeEach(() => tempoMap(120, []));

  test('without tempo changes beats and seconds scale by the project tempo', () => {
    tempoMap(96, []);
    for (const beat of [0, 1, 7.25, 1000]) {
      close(beatToSec(beat), (beat * 60) / 96);
      close(secToBeat((beat * 60) / 96), beat);
    }
    close(spb(), 60 / 96);
  });

  test('a jump takes effect on its own beat', () => {
    tempoMap(120, [{ id: 'tm1', beat: 8, bpm: 140 }]);
    close(beatToSec(8), 4);
    close(beatToSec(9), 4 + 60 / 140);
    assert.equal(bpmAt(8), 140);
    assert.equal(bpmAt(7.999), 120);
    close(secToBeat(4 + 60 / 140), 9);
  });

  test('a ramp glides into its tempo and holds it afterwards', () => {
    tempoMap(120, [{ id: 'tm1', beat: 8, bpm: 140, ramp: true }]);
    close(beatToSec(8), 24 * Math.log(140 / 120));
    close(beatToSec(8), 3.6996, 1e-4);
    close(bpmAt(4), 130);
    close(secToBeat(2), 4.1714, 1e-4);
    assert.equal(bpmAt(20), 140);
    close(beatToSec(12), 24 * Math.log(140 / 120) + (4 * 60) / 140);
  });

  test('a ramp that changes nothing, and changes at or before beat 0, are flat', () => {
    tempoMap(120, [{ id: 'tm1', beat: 8, bpm: 120 + 1e-7, ramp: true }]);
    assert.equal(tempoSegs()[0].ramp, false);
    tempoMap(120, [{ id: 'tm1', beat: 0, bpm: 60 }, { id: 'tm2', beat: -4, bpm: 200, ramp: true }]);
    close(beatToSec(10), 5);
    assert.equal(bpmAt(0), 120);
  });

  test('of two changes on one beat the later in the list holds, the other takes no time', () => {
    tempoMap(120, [{ id: 'a', beat: 4, bpm: 60 }, { id: 'b', beat: 4, bpm: 180 }]);
    assert.equal(bpmAt(4), 180);
    close(beatToSec(5), 2 + 60 / 180);
    close(secToBeat(2), 4);
    close(secToBeat(2 + 60 / 180), 5);
  });

  test('negative beats and seconds use the start tempo even when the first segment ramps', () => {
    tempoMap(100, [{ id: 'tm1', beat: 4, bpm: 200, ramp: true }]);
    close(beatToSec(-2), -1.2);
    close(secToBeat(-1.2), -2);
    assert.equal(bpmAt(-3), 100);
  });

  test('round trips hold through 100 changes with jumps and ramps', () => {
    const tempos = [];
    for (let i = 1; i <= 100; i++) {
      tempos.push({ id: 'tm' + i, beat: i * 3.5, bpm: 60 + ((i * 37) % 180), ramp: i % 3 !== 0 });
    }
    tempoMap(128, tempos);
    let previous = -Infinity;
    for (let beat = -5; beat < 400; beat += 0.37) {
      const sec = beatToSec(beat);
      assert.ok(sec > previous, 'time grows with the beat');
      previous = sec;
      close(secToBeat(sec), beat, 1e-7);
    }
  });

  test('an edit made in place is seen at once and moves the revision', () => {
    const change = { id: 'tm1', beat: 8, bpm: 140 };
    tempoMap(120, [change]);
    const before = tempoRevision();
    close(beatToSec(9), 4 + 60 / 140);
    change.bpm = 60;
    close(beatToSec(9), 5);
    change.ramp = true;
    close(bpmAt(4), 90);
    state.tempos.push({ id: 'tm2', beat: 10, bpm: 240 });
    assert.equal(bpmAt(11), 240);
    state.bpm = 60;
    close(beatToSec(1), 1);
    assert.ok(tempoRevision() > before);
    const settled = tempoRevision();
    beatToSec(3);
    assert.equal(tempoRevision(), settled, 'no rebuild without a change');
  });
});
