// What the audio graph's setters do with values outside their ranges, however they got into the
// arrangement (a controller, a script, an old file): each parameter stays within the range of
// its control, and the effect tail with it.
import { beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { defaultFx, fxTail } from '../../../page/app/arrange/fx-record.js';
import { buildTrackNodes } from '../../../page/app/audio/track-graph.js';
import { buildMaster } from '../../../page/app/audio/master-chain.js';
import { scheduleAutomation } from '../../../page/app/audio/automation.js';
import { scheduleClicks, stopClicks } from '../../../page/app/audio/clicks.js';
import { playback } from '../../../page/app/audio/playback.js';
import { fakeContext } from '../support/web-audio-fakes.js';

const wild = () => ({
  id: 't1', volume: 1e6, pan: -7, mute: false, solo: false,
  fx: { ...defaultFx(), eq: { bass: 9e15, treble: -1e9 }, filter: 40,
    echo: { on: true, time: 1e6, feedback: 1.5, mix: 30 }, reverb: { on: true, size: 3000, mix: -2 } },
  env: { volume: [{ beat: 0, v: 1e6 }, { beat: 2, v: -5 }], bass: [{ beat: 0, v: 99 }] },
});

beforeEach(() => {
  Object.assign(state, { bpm: 120, tempos: [], clips: [], tracks: [wild()], master: { volume: 1e6, limiter: false } });
});

test('a track\'s fader, pan, tone, echo and reverb are set within their ranges', () => {
  const ctx = fakeContext(8000);
  const nodes = buildTrackNodes(ctx, buildMaster(ctx, {}).input).get('t1');
  assert.equal(nodes.g.gain.value, 10 ** (12 / 20));
  assert.equal(nodes.p.pan.value, -1);
  assert.equal(nodes.bass.gain.value, 15);
  assert.equal(nodes.treble.gain.value, -15);
  assert.equal(nodes.hp.frequency.value, 20 * 2 ** 9.5, 'the filter fully open to the high-pass side');
  assert.equal(nodes.echo.fb.gain.value, 0.9);
  assert.equal(nodes.echo.wet.gain.value, 1);
  assert.equal(nodes.echo.d.delayTime.value, 4 * 0.5, 'four beats at most');
  const convolver = ctx.made.find((n) => n.kind === 'convolver');
  assert.equal(convolver.buffer.length, Math.floor(8000 * 8) + Math.floor(8000 * 0.012), 'an 8 s room');
  assert.equal(nodes.rev.wet.gain.value, 0);
});

test('the master volume is set within +6 dB, and the effect tail follows the ranged reverb', () => {
  const ctx = fakeContext(8000);
  assert.equal(buildMaster(ctx, {}).gain.gain.value, 10 ** (6 / 20));
  assert.ok(fxTail() <= 15, `tail ${fxTail()} s`);
  state.tracks[0].fx.echo.on = false;
  assert.equal(fxTail(), 8 + 0.1);
});

test('automation points beyond their parameter\'s range ramp to its ends', () => {
  const ctx = fakeContext(8000);
  const nodesByTrack = buildTrackNodes(ctx, {});
  scheduleAutomation(nodesByTrack, 0, 2, (beat) => beat / 2);
  const nodes = nodesByTrack.get('t1');
  assert.deepEqual(nodes.autoG.gain.events, [['set', 1.5, 0], ['ramp', 0, 1]]);
  assert.deepEqual(nodes.bass.gain.events, [['set', 15, 0], ['ramp', 15, 1]]);
});

test('metronome clicks never peak above half scale, whatever the volume says', () => {
  const ctx = fakeContext(8000);
  playback.master = ctx.createGain();
  editor.metronomeVol = 1e6;
  scheduleClicks(ctx, 0, 2, (beat) => beat / 2);
  stopClicks();
  const peaks = ctx.made.filter((n) => n.kind === 'gain' && n.gain.events.length).map((n) => n.gain.events[1][1]);
  assert.deepEqual(peaks, [0.5, 0.32]);
  editor.metronomeVol = 0.6;
});
