// Where takes land in the desktop program, from a sound server the test starts: a take from a
// microphone the server reads ahead of real time is kept; a punch-in over a tone runs until its
// end was heard, so the tone goes on without a hole; three passes round a loop are three takes,
// the first one too, with the metronome's clicks on the beat in each.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BEAT_S, bedArrangement, floats, passClicks, quietBeats, RATE, readWav, recordTakes } from '../support/recording-program.js';

const TONE_LEVEL = 0.5;
const PLACED_WITHIN_S = 0.005;
const UNTIMED = 'Its timing could not be measured, so it was placed by the latency the sound system reports.';

test('a take from a microphone read ahead of real time is kept, and said to be placed by the reported latency', { timeout: 300000 }, async (t) => {
  const { takes: [take] } = await recordTakes(t, 'pipe', { feed: (s) => TONE_LEVEL * Math.sin(2 * Math.PI * 440 * s), ahead: true,
    stopWhen: 'ctx.currentTime > rec.t0 + 6' });
  assert.match(take.toast, new RegExp(`^Recorded 0:0[56] — saved in your Music folder\\. ${UNTIMED.replace(/[.,]/g, '\\$&')}$`));
  const wav = readWav(take.path);
  assert.ok(wav.left.length > 5 * RATE, `the take holds ${wav.left.length / RATE} s`);
  const peak = wav.left.subarray(RATE, 4 * RATE).reduce((m, v) => Math.max(m, Math.abs(v)), 0);
  assert.ok(Math.abs(peak - TONE_LEVEL) < 0.02, `the tone's level: ${peak}`);
});

test('a punch-in over a tone runs until its end was heard: the tone goes on through both ends without a hole', { timeout: 300000 }, async (t) => {
  const { takes: [take], extra } = await recordTakes(t, 'loopback', {
    setup: `${bedArrangement} m.mic.recOpts = { ...m.mic.recOpts, punch: true };`,
    // the mix from bar 2 to bar 6, as export renders it
    after: `const mix = await m.renderMix(ctx.sampleRate, 4, 24);
      return { mix: b64(mix.getChannelData(0)), clips: m.state.clips.map((c) => [c.sourceId === 'bed' ? 'bed' : 'take', c.startBeat, c.startBeat + c.length * 2]) };`,
  });
  assert.equal(take.toast, 'Punched in 0:06 on "Bed" — saved in your Music folder');
  const clips = extra.clips.map(([kind, from, to]) => [kind, +from.toFixed(6), +to.toFixed(6)]).sort((a, b) => a[1] - b[1]);
  assert.deepEqual(clips, [['bed', 0, 8], ['take', 8, 20], ['bed', 20, 28]], 'the take fills the punch range');
  // from bar 2.5 to bar 5.5 (beats 6 to 22), a second to nine seconds after beat 4
  assert.deepEqual(quietBeats(floats(extra.mix), RATE, 4, 1, 9), [], 'beats where the mix falls silent');
});

const PASS_BEATS = 8;
const PASS_S = PASS_BEATS * BEAT_S;

test('three passes round a loop are three takes, the first one too, each with the clicks on its beats', { timeout: 300000 }, async (t) => {
  // stopped a second into the fourth pass
  const { takes: [take] } = await recordTakes(t, 'loopback', {
    setup: `m.editor.metronomeOn = true; Object.assign(m.editor.loop, { on: false, start: 0, end: ${PASS_BEATS} });
      m.mic.recOpts = { ...m.mic.recOpts, loopTakes: true };`,
    stopWhen: `ctx.currentTime > rec.t0 + ${3 * PASS_S + 1}`,
  });
  assert.match(take.toast, /^3 takes recorded — saved in your Music folder\. "Comp \(Voice-over\)" has the last one/);
  const passes = passClicks(take, PASS_S);
  assert.deepEqual(passes.map((c) => [c.track, c.startBeat, +c.length.toFixed(6)]), [1, 2, 3].map((n) => [`Take ${n}`, 0, PASS_S]));
  for (const { track, clicks } of passes) {
    assert.ok(clicks.length >= 6, `${track}: the metronome is heard: ${clicks.length} clicks`);
    const ms = clicks.map((c) => (c * 1000).toFixed(1)).join(', ');
    assert.ok(clicks.every((c) => Math.abs(c) <= PLACED_WITHIN_S), `${track}: the clicks land off the beat by ${ms} ms`);
  }
});
