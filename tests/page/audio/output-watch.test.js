// The two watches on the live output: a clock that stands still while playing is rebuilt once
// and then stopped, and an output silent for ten seconds with nothing playing is suspended.
import { beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { fakeContext } from '../support/web-audio-fakes.js';

const { editor } = await import('../../../page/app/arrange/model.js');
const { playback } = await import('../../../page/app/audio/playback.js');
const { takes } = await import('../../../page/app/audio/take-state.js');
const { clockCheck, endClockWatch } = await import('../../../page/app/audio/stall-watch.js');
const { outputCheck } = await import('../../../page/app/audio/output-sleep.js');

// A live context whose master output shows `level` to an analyser.
function liveContext() {
  const ctx = fakeContext(44100);
  ctx.state = 'running';
  ctx.level = 0;
  ctx.suspended = 0;
  ctx.suspend = () => {
    ctx.suspended++;
    ctx.state = 'suspended';
    return Promise.resolve();
  };
  ctx.createAnalyser = () => ({ fftSize: 2048, getFloatTimeDomainData: (out) => out.fill(ctx.level) });
  playback.actx = ctx;
  playback.master = ctx.createGain();
  return ctx;
}

beforeEach(() => {
  Object.assign(editor, { playing: false });
  Object.assign(playback, { playPending: false });
  takes.rec = null;
});

describe('a stalled clock', () => {
  // Steps of [ms since the start, the clock, playing, pending] with what each check answers.
  const cases = [
    ['a moving clock is left alone', [[0, 1], [500, 1.5], [1000, 2], [1500, 2.5], [2000, 3]], []],
    ['a second without the clock moving rebuilds, another one stops',
      [[0, 1], [250, 1.25], [900, 1.25], [1300, 1.25], [1500, 1.25], [2000, 1.25], [2300, 1.25], [2600, 1.25]],
      [[1300, 'rebuild'], [2600, 'stop']]],
    ['a clock that moves again after the rebuild earns another rebuild, not a stop',
      [[0, 1], [1000, 1], [1250, 1], [1500, 1.25], [2000, 1.25], [2500, 1.25], [2750, 1.25]],
      [[1000, 'rebuild'], [2500, 'rebuild']]],
    ['standing still under a second is not a stall', [[0, 1], [999, 1], [1100, 1.1]], []],
    ['while a restart is pending the clock is not judged',
      [[0, 1], [600, 1, true, true], [1200, 1, true, true], [1500, 1], [2400, 1], [2500, 1]], [[2500, 'rebuild']]],
    ['stopped playback is never a stall', [[0, 1, false], [2000, 1, false], [4000, 1, false]], []],
  ];
  for (const [name, steps, expected] of cases) {
    test(name, () => {
      const ctx = liveContext();
      endClockWatch();
      const answers = [];
      for (const [at, clock, playing = true, pending = false] of steps) {
        ctx.currentTime = clock;
        editor.playing = playing;
        playback.playPending = pending;
        const answer = clockCheck(at);
        if (answer) answers.push([at, answer]);
      }
      assert.deepEqual(answers, expected);
    });
  }
});

describe('the idle output', () => {
  // Runs `checks` checks a second apart, the clock moving; answers on which the output slept.
  function run(ctx, checks, each = () => {}) {
    const slept = [];
    for (let i = 1; i <= checks; i++) {
      ctx.currentTime += 1;
      each(i);
      if (outputCheck()) slept.push(i);
    }
    return slept;
  }
  test('ten silent seconds with nothing playing suspend it, once', () => {
    const ctx = liveContext();
    assert.deepEqual(run(ctx, 25), [10]);
    assert.equal(ctx.suspended, 1);
  });
  test('sound, playing, a pending start or a take each keep it awake and start the count again', () => {
    for (const [name, busy, idle] of [
      ['sound', (ctx) => (ctx.level = 0.2), (ctx) => (ctx.level = 0)],
      ['playing', () => (editor.playing = true), () => (editor.playing = false)],
      ['pending', () => (playback.playPending = true), () => (playback.playPending = false)],
      ['take', () => (takes.rec = {}), () => (takes.rec = null)],
    ]) {
      const ctx = liveContext();
      const slept = run(ctx, 30, (i) => (i === 5 ? busy(ctx) : i === 8 ? idle(ctx) : null));
      assert.deepEqual(slept, [17], name);
    }
  });
  test('a clock that stands still is never suspended', () => {
    const ctx = liveContext();
    outputCheck();
    for (let i = 0; i < 20; i++) assert.equal(outputCheck(), false);
    assert.equal(ctx.suspended, 0);
  });
});
