// Automation lines: values along the timeline, the lane's value scale, and the ramps laid onto
// a track's audio parameters.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../../page/app/arrange/model.js';
import { defaultFx, filterFreqs } from '../../../page/app/arrange/fx-record.js';
import {
  automationBeats, automationPass, ENV_PARAMS, envDenorm, envNorm, envTargets, envValueAt, hasEnv, layAutomation, scheduleAutomation,
} from '../../../page/app/audio/automation.js';
import { fakeParam } from '../support/web-audio-fakes.js';
import { close } from '../support/close.js';

function trackNodes(sampleRate = 44100, { echo = false, rev = false } = {}) {
  const ctx = { sampleRate };
  return {
    autoG: { gain: fakeParam(1) }, p: { pan: fakeParam() }, lp: { context: ctx, frequency: fakeParam() },
    hp: { context: ctx, frequency: fakeParam() }, bass: { gain: fakeParam() }, treble: { gain: fakeParam() },
    echo: echo ? { wet: { gain: fakeParam() } } : null, rev: rev ? { wet: { gain: fakeParam() } } : null,
  };
}

beforeEach(() => {
  state.bpm = 120;
  state.tempos = [];
  state.tracks = [];
});

describe('line values', () => {
  test('without points each parameter follows its knob; volume sits at unity', () => {
    const fx = defaultFx();
    Object.assign(fx, { filter: -0.3, eq: { bass: 2, treble: -4 } });
    fx.echo.mix = 0.5;
    fx.reverb.mix = 0.25;
    const t = { id: 't', pan: 0.4, fx };
    const bases = Object.keys(ENV_PARAMS).map((p) => envValueAt(t, p, 3));
    assert.deepEqual(bases, [1, 0.4, -0.3, 2, -4, 0.5, 0.25]);
    assert.equal(hasEnv(t, 'volume'), false);
  });

  test('one point holds everywhere; before the first and after the last the end values hold; straight between', () => {
    const t = { id: 't', fx: defaultFx(), env: { pan: [{ beat: 4, v: -0.5 }], volume: [{ beat: 2, v: 0.2 }, { beat: 6, v: 1.4 }] } };
    for (const b of [0, 4, 100]) assert.equal(envValueAt(t, 'pan', b), -0.5);
    assert.equal(envValueAt(t, 'volume', 0), 0.2);
    close(envValueAt(t, 'volume', 3), 0.5);
    assert.equal(envValueAt(t, 'volume', 9), 1.4);
    t.env.volume.splice(1, 0, { beat: 2, v: 1 });
    assert.equal(envValueAt(t, 'volume', 2.5), 1 + (0.4 * 0.5) / 4, 'two points at one beat: the later one leads on');
  });

  test('the lane scale: volume on a fader curve with unity near 0.82, the others linear; both clamp and invert', () => {
    close(envNorm('volume', 1), Math.sqrt(1 / 1.5));
    assert.equal(envNorm('volume', -1), 0);
    assert.equal(envNorm('pan', 0), 0.5);
    assert.equal(envNorm('bass', 15), 1);
    for (const [param, v] of [['volume', 0.7], ['pan', -0.3], ['filter', 0.9], ['treble', -6], ['echo', 0.2]]) {
      close(envDenorm(param, envNorm(param, v)), v, 1e-12);
    }
    assert.deepEqual([envDenorm('volume', 2), envDenorm('reverb', -1)], [1.5, 0]);
  });
});

describe('scheduling lines', () => {
  const timeOf = (beat) => 10 + beat * 0.5;

  test('a filter sweep over one bar is sampled every quarter beat, plus the points', () => {
    const t = { id: 't', env: { filter: [{ beat: 0, v: -1 }, { beat: 1.1, v: 0 }, { beat: 4, v: 1 }] } };
    const beats = automationBeats(t, 'filter', 0, 4);
    assert.ok(beats.length >= 17);
    assert.deepEqual(beats.slice(0, 7), [0, 0.25, 0.5, 0.75, 1, 1.1, 1.25]);
    assert.equal(beats.at(-1), 4);
    assert.deepEqual(automationBeats(t, 'volume', 0.3, 2), [0.3, 2]);
    assert.deepEqual(automationBeats(t, 'filter', 3.9, 4.2), [3.9, 4, 4.2]);
  });

  test('each target is set at the pass start, then ramped point by point in its own unit, nothing earlier taken away', () => {
    const t = { id: 't', env: { volume: [{ beat: 2, v: 0.5 }, { beat: 6, v: 1.5 }], filter: [{ beat: 1, v: -1 }] } };
    state.tracks = [t, { id: 'none' }];
    const nodes = trackNodes(48000);
    scheduleAutomation(new Map([['t', nodes]]), 1, 4, timeOf);
    assert.deepEqual(nodes.autoG.gain.events, [['set', 0.5, 10.5], ['ramp', 0.5, 11], ['ramp', 1, 12]]);
    const lp = nodes.lp.frequency.events;
    assert.deepEqual(lp[0], ['set', filterFreqs(-1, 24000).lp, 10.5]);
    assert.equal(lp.length, 1 + 12, 'quarter beats 1.25..3.75 and the end');
    assert.ok(nodes.hp.frequency.events.every((e) => e[1] === 0));
    assert.deepEqual(nodes.p.pan.events, [], 'a parameter without points is left alone');
  });

  test('echo and reverb amounts have no target while their unit is off', () => {
    assert.deepEqual(envTargets(trackNodes(), 'echo'), []);
    assert.deepEqual(envTargets(trackNodes(), 'reverb'), []);
    const on = trackNodes(44100, { echo: true, rev: true });
    assert.equal(envTargets(on, 'echo')[0][0], on.echo.wet.gain);
    assert.equal(envTargets(on, 'reverb')[0][0], on.rev.wet.gain);
    const t = { id: 't', env: { echo: [{ beat: 0, v: 0.9 }] } };
    state.tracks = [t];
    const off = trackNodes();
    assert.doesNotThrow(() => scheduleAutomation(new Map([['t', off]]), 0, 4, timeOf));
  });

  test('laid bit by bit, a pass gets the very events it gets laid whole, each ramp through a step laid by it', () => {
    const t = { id: 't', env: { filter: [{ beat: 1, v: -1 }, { beat: 3.3, v: 0.5 }, { beat: 7.5, v: 0 }],
      volume: [{ beat: 2, v: 0.5 }, { beat: 6, v: 1.5 }] } };
    state.tracks = [t];
    const events = (nodes) => [nodes.lp, nodes.hp].map((n) => n.frequency.events).concat([nodes.autoG.gain.events]);
    for (const [what, a, b, steps] of [
      ['at once', 1.1, 7.9, []],
      ['on quarter beats', 1.1, 7.9, [2.25, 2.5, 6]],
      ['on points', 1.1, 7.9, [2, 3.3, 7.5]],
      ['between', 1.1, 7.9, [1.13, 4.0001, 7.8]],
      ['from a quarter beat on a point', 1, 8, [1.25, 5.9999]],
    ]) {
      const whole = trackNodes();
      scheduleAutomation(new Map([['t', whole]]), a, b, timeOf);
      const parts = trackNodes();
      const pass = automationPass(a, b, timeOf);
      for (const to of [...steps, b]) {
        layAutomation(new Map([['t', parts]]), pass, to);
        for (const list of events(parts)) assert.ok(list.at(-1)[2] >= timeOf(to), `${what}: laid through beat ${to}`);
      }
      assert.deepEqual(events(parts), events(whole), what);
    }
  });
});
