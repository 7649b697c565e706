// Automation lines on the live context, laid a few seconds ahead of the audio clock: what is laid
// at once, what the clock moving lays, a pass that comes while the one before is still being
// laid, a new graph and a stop.
import { afterEach, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../../page/app/arrange/model.js';
import { scheduleAutomation } from '../../../page/app/audio/automation.js';
import { feedAutomation, stopAutomation, topUpAutomation } from '../../../page/app/audio/automation-feed.js';
import { fakeParam } from '../support/web-audio-fakes.js';

// beat a at `when`, at 120 BPM: a beat is half a second
const clock = (a, when) => (beat) => when + (beat - a) / 2;
const ctx = { sampleRate: 8000, currentTime: 0 };

function trackNodes() {
  return new Map([['t', { autoG: { gain: fakeParam(1) }, lp: { context: ctx, frequency: fakeParam() }, hp: { context: ctx, frequency: fakeParam() } }]]);
}
const lp = (nodes) => nodes.get('t').lp.frequency.events;
const lastTime = (events) => events.at(-1)[2];

beforeEach(() => {
  ctx.currentTime = 0;
  // a filter line over 400 beats (200 s) and a volume line
  state.tracks = [{ id: 't', env: { filter: [{ beat: 0, v: -1 }, { beat: 150.3, v: 0.6 }, { beat: 400, v: -0.2 }],
    volume: [{ beat: 10, v: 0.2 }, { beat: 300, v: 1.3 }] } }];
  Object.assign(state, { bpm: 120, tempos: [] });
});
afterEach(stopAutomation);

test('a long range is laid a few seconds ahead, more as the clock moves, in all what laying it whole lays', () => {
  const nodes = trackNodes();
  feedAutomation(ctx, nodes, 20, 400, clock(20, 1));
  const first = lastTime(lp(nodes));
  assert.ok(first >= 1 + 4 && first <= 1 + 6, `laid up to ${first} s at the start`);
  assert.ok(lp(nodes).length < 60, `${lp(nodes).length} events at the start`);
  assert.equal(lastTime(nodes.get('t').autoG.gain.events), clock(20, 1)(300), 'the volume line\'s ramp through the start, to its next point');
  ctx.currentTime = 60;
  topUpAutomation();
  assert.ok(lastTime(lp(nodes)) >= 64, 'laid ahead of the clock as it moves');
  ctx.currentTime = 1000;
  topUpAutomation();
  const whole = trackNodes();
  scheduleAutomation(whole, 20, 400, clock(20, 1));
  assert.deepEqual(lp(nodes), lp(whole));
  assert.deepEqual(nodes.get('t').autoG.gain.events, whole.get('t').autoG.gain.events);
});

test('a pass that comes while the one before is still being laid follows it: the ramp into the seam, then the new start', () => {
  const nodes = trackNodes();
  // a 20 s pass, then the page held up until just before its seam
  feedAutomation(ctx, nodes, 0, 40, clock(0, 0));
  ctx.currentTime = 19.5;
  feedAutomation(ctx, nodes, 0, 40, clock(0, 20));
  const whole = trackNodes();
  scheduleAutomation(whole, 0, 40, clock(0, 0));
  scheduleAutomation(whole, 0, 40, clock(0, 20));
  const laid = lp(nodes).filter(([, , t]) => t <= 20);
  assert.deepEqual(laid, lp(whole).filter(([, , t]) => t <= 20));
  assert.deepEqual(laid.slice(-2).map(([kind]) => kind), ['ramp', 'set'], 'the seam');
});

test('a new graph drops what was still to lay on the old one; a stop drops it all', () => {
  const old = trackNodes();
  feedAutomation(ctx, old, 0, 400, clock(0, 0));
  const laidOnOld = lp(old).length;
  const next = trackNodes();
  feedAutomation(ctx, next, 100, 400, clock(100, 0));
  ctx.currentTime = 50;
  topUpAutomation();
  assert.equal(lp(old).length, laidOnOld, 'nothing more on the old graph');
  const laidOnNext = lp(next).length;
  assert.ok(lastTime(lp(next)) >= 54);
  stopAutomation();
  ctx.currentTime = 100;
  topUpAutomation();
  assert.equal(lp(next).length, laidOnNext);
});
