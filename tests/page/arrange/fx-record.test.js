// The effects record of a track: its completion, the FX button's light, the DJ filter's law and
// the effect tail.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../../page/app/arrange/model.js';
import { defaultFx, ECHO_TIMES, effectMemory, filterFreqs, fmtFilter, fxActive, fxOf, fxTail } from '../../../page/app/arrange/fx-record.js';
import { close } from '../support/close.js';

const track = (fields = {}) => ({ id: 't1', name: 'Vox', volume: 1, pan: 0, fx: defaultFx(), ...fields });

beforeEach(() => {
  state.bpm = 120;
  state.tempos = [];
  state.tracks = [];
});

describe('the effects record', () => {
  test('an older record is completed in place, and a missing one made whole', () => {
    const old = { echo: { on: true, time: 1, feedback: 0.2, mix: 0.3 }, reverb: { on: false, size: 2, mix: 0.1 }, filter: null };
    const t = { id: 'a', fx: old };
    assert.equal(fxOf(t), old);
    assert.deepEqual(old.eq, { bass: 0, treble: 0 });
    assert.equal(old.filter, 0);
    assert.deepEqual(old.vocal, { preset: 'off', amount: 1 });
    assert.equal(old.echo.time, 1, 'present parts are kept');
    const bare = { id: 'b' };
    assert.deepEqual(fxOf(bare), defaultFx());
    assert.equal(bare.fx, fxOf(bare));
  });

  test('the FX button lights for any unit that changes the sound', () => {
    const cases = [
      [(fx) => fx, false],
      [(fx) => (fx.echo.on = true), true],
      [(fx) => (fx.reverb.on = true), true],
      [(fx) => (fx.filter = -0.2), true],
      [(fx) => (fx.eq.bass = 0.5), true],
      [(fx) => (fx.eq.treble = -3), true],
      [(fx) => (fx.vocal.preset = 'pop'), true],
      [(fx) => (fx.vocal.preset = 'no-such-preset'), true],
    ];
    for (const [change, lit] of cases) {
      const t = track();
      change(t.fx);
      assert.equal(fxActive(t), lit, change.toString());
    }
    assert.equal(fxActive({ id: 'x' }), false, 'a track without a record has no effects');
  });

  test('echo times in beats with their labels, in order', () => {
    assert.deepEqual(ECHO_TIMES.map((e) => e.beats), [0.25, 0.5, 0.75, 1, 1.5, 2, 4]);
    assert.equal(ECHO_TIMES[2].label, '1/8 dotted');
  });
});

describe('the DJ filter', () => {
  test('centre passes everything; the ends close the low-pass to nyq/1024 and open the high-pass to ~14.5 kHz', () => {
    assert.deepEqual(filterFreqs(0), { lp: 22050, hp: 0 });
    assert.deepEqual(filterFreqs(undefined, 24000), { lp: 24000, hp: 0 });
    close(filterFreqs(-1).lp, 21.53, 0.01);
    assert.equal(filterFreqs(-1).hp, 0);
    close(filterFreqs(1).hp, 14482, 1);
    assert.equal(filterFreqs(1).lp, 22050);
    assert.deepEqual(filterFreqs(-3), filterFreqs(-1), 'clamped');
    close(filterFreqs(-0.5, 24000).lp, 24000 / 32, 1e-9);
  });

  test('value texts', () => {
    const cases = [[0, 'Off'], [0.004, 'Off'], [-0.004, 'Off'], [-0.5, 'Low-pass 50%'], [0.255, 'High-pass 26%'], [1, 'High-pass 100%']];
    for (const [f, text] of cases) assert.equal(fmtFilter(f), text, String(f));
  });
});

describe('the effect tail', () => {
  const withFx = (change, fields = {}) => {
    const t = track({ id: `t${state.tracks.length}`, ...fields });
    change(t.fx);
    state.tracks.push(t);
  };

  test('an echo without feedback leaves no tail; at 0.4 and 3/4 beat at 120 BPM about 3.2 s', () => {
    withFx((fx) => Object.assign(fx.echo, { on: true, feedback: 0 }));
    assert.equal(fxTail(), 0);
    state.tracks[0].fx.echo.feedback = 0.4;
    close(fxTail(), ((Math.log(0.001) / Math.log(0.4)) + 1) * 0.375, 1e-9);
    close(fxTail(), 3.2, 0.01);
  });

  test('feedback is capped at 0.95 and echo tails at 15 s; the tempo at beat 0 counts', () => {
    withFx((fx) => Object.assign(fx.echo, { on: true, feedback: 0.9, time: 4 }));
    assert.equal(fxTail(), 15);
    state.tracks[0].fx.echo.time = 0.25;
    state.tempos = [{ id: 'x', beat: 1, bpm: 60 }];
    close(fxTail(), ((Math.log(0.001) / Math.log(0.9)) + 1) * 0.125, 1e-9);
  });

  test('what a track remembers is not capped: an echo rings until its repeats are 60 dB down, a reverb for its size', () => {
    withFx((fx) => Object.assign(fx.echo, { on: true, feedback: 0.9, time: 4 }));
    const [echoTrack] = state.tracks;
    close(effectMemory(echoTrack), ((Math.log(0.001) / Math.log(0.9)) + 1) * 2, 1e-9);
    assert.equal(fxTail(), 15);
    withFx((fx) => Object.assign(fx.reverb, { on: true, size: 6 }));
    close(effectMemory(state.tracks[1]), 6.1, 1e-9);
    assert.equal(effectMemory({ id: 'plain' }), 0);
  });

  test('the longest tail wins, muted tracks included; tracks without a record add nothing', () => {
    state.tracks.push({ id: 'plain' });
    withFx((fx) => Object.assign(fx.reverb, { on: true, size: 6 }), { mute: true });
    withFx((fx) => Object.assign(fx.echo, { on: true, feedback: 0.4 }));
    close(fxTail(), 6.1, 1e-9);
  });
});
