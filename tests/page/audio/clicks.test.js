// The metronome's clicks, made a bounded window ahead of the audio clock: a huge range costs
// only the window's clicks, each beat clicks once, late beats are left out, and stopping
// silences what was made and ends the feed.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { playback } from '../../../page/app/audio/playback.js';
import { CLICK_AHEAD_S, scheduleClicks, stopClicks, topUpClicks } from '../../../page/app/audio/clicks.js';
import { fakeContext } from '../support/web-audio-fakes.js';

const WHEN = 0.05;
const BEAT_S = 0.5;
const timeOf = (beat) => WHEN + beat * BEAT_S;

function start(beats) {
  const ctx = fakeContext();
  playback.master = ctx.createGain();
  Object.assign(state, { beatsPerBar: 4 });
  editor.metronomeVol = 1;
  scheduleClicks(ctx, 0, beats, timeOf);
  return ctx;
}

const clicks = (ctx) => ctx.made.filter((n) => n.kind === 'oscillator');
const startTimes = (ctx) => clicks(ctx).map((osc) => osc.startedAt);

afterEach(stopClicks);

test('eight million beats make only the clicks of the window ahead', () => {
  const ctx = start(8e6);
  assert.deepEqual(startTimes(ctx), [0.05, 0.55]);
  assert.ok(startTimes(ctx).every((t) => t <= ctx.currentTime + CLICK_AHEAD_S));
  assert.deepEqual(clicks(ctx).map((osc) => osc.frequency.value), [1760, 1175], 'the downbeat is the high click');
});

test('the clock moving on brings the next clicks, each beat once, late ones left out', () => {
  const ctx = start(100);
  ctx.currentTime = 0.3;
  topUpClicks();
  topUpClicks();
  assert.deepEqual(startTimes(ctx), [0.05, 0.55, 1.05]);
  // Held up for seconds: the beats already gone are not heard late.
  ctx.currentTime = 10;
  topUpClicks();
  assert.deepEqual(startTimes(ctx).slice(3), [10.05, 10.55]);
  assert.equal(clicks(ctx)[3].frequency.value, 1760, 'beat 20 begins a bar');
});

test('a range ends where it ends, and stopping silences the clicks made and ends the feed', () => {
  const ctx = start(3);
  ctx.currentTime = 1;
  topUpClicks();
  assert.deepEqual(startTimes(ctx), [0.05, 0.55, 1.05]);
  ctx.currentTime = 5;
  topUpClicks();
  assert.equal(clicks(ctx).length, 3);

  const again = start(1e6);
  again.currentTime = 0.2;
  stopClicks();
  assert.deepEqual(clicks(again).map((osc) => osc.stops.length), [2, 2], 'stopped when made, and again now');
  assert.deepEqual(clicks(again).map((osc) => osc.stops[1]), [0.2, 0.2]);
  again.currentTime = 2;
  topUpClicks();
  assert.equal(clicks(again).length, 2);
});
