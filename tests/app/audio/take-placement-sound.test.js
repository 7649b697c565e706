// Where takes land in the desktop program, from a sound server the test starts: a take from a
// microphone the server reads ahead of real time is kept; a punch-in over a tone runs until its
// end was heard, so the tone goes on without a hole; three passes round a loop are three takes,
// the first one too, with the metronome's clicks on the beat in each.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BEAT_S, clickTimes, floats, offBeat, RATE, readWav, recordTakes } from '../support/recording-program.js';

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

// 14 s of a 220 Hz tone at half scale on track t1 from beat 0, the loop region over bars 3 to 5.
const BED = `
  const buffer = ctx.createBuffer(2, 14 * ctx.sampleRate, ctx.sampleRate);
  for (let c = 0; c < 2; c++) buffer.getChannelData(c).forEach((_, i, data) => (data[i] = ${TONE_LEVEL} * Math.sin(2 * Math.PI * 220 * i / ctx.sampleRate)));
  m.editor.sources.set('bed', { id: 'bed', name: 'bed.wav', buffer, duration: 14, bpm: 120, beatmatch: false, firstBeat: 0,
    stretches: new Map(), stretchPending: new Set() });
  Object.assign(m.state, { bpm: 120, tempos: [], master: { volume: 1, limiter: false },
    tracks: [{ id: 't1', name: 'Bed', color: '#4fb3ff', volume: 1, pan: 0, mute: false, solo: false, fx: m.defaultFx() }],
    clips: [{ id: 'c1', trackId: 't1', sourceId: 'bed', startBeat: 0, offset: 0, length: 14, gain: 1, pitch: 0, reverse: false }] });
  m.afterEdit();
  Object.assign(m.editor.loop, { on: false, start: 8, end: 20 });
  m.editor.focusTrackId = 't1';
`;
// How quiet the mix may be over a window of the tone, as a share of its level; the window is
// longer than a period and shorter than any hole worth the name.
const HOLE_LEVEL = 0.1;
const WINDOW_S = 0.005;

test('a punch-in over a tone runs until its end was heard: the tone goes on through both ends without a hole', { timeout: 300000 }, async (t) => {
  const { takes: [take], extra } = await recordTakes(t, 'loopback', {
    setup: `${BED} m.mic.recOpts = { ...m.mic.recOpts, punch: true };`,
    // the mix from bar 2 to bar 6, as export renders it
    after: `const mix = await m.renderMix(ctx.sampleRate, 4, 24);
      return { mix: b64(mix.getChannelData(0)), clips: m.state.clips.map((c) => [c.sourceId === 'bed' ? 'bed' : 'take', c.startBeat, c.startBeat + c.length * 2]) };`,
  });
  assert.equal(take.toast, 'Punched in 0:06 on "Bed" — saved in your Music folder');
  const clips = extra.clips.map(([kind, from, to]) => [kind, +from.toFixed(6), +to.toFixed(6)]).sort((a, b) => a[1] - b[1]);
  assert.deepEqual(clips, [['bed', 0, 8], ['take', 8, 20], ['bed', 20, 28]], 'the take fills the punch range');
  const mix = floats(extra.mix);
  const window = Math.round(WINDOW_S * RATE);
  const quiet = [];
  // from bar 2.5 to bar 5.5 (beats 6 to 22), two beats a second after beat 4
  for (let at = Math.round(1 * RATE); at + window < 9 * RATE; at += window) {
    const peak = mix.subarray(at, at + window).reduce((p, v) => Math.max(p, Math.abs(v)), 0);
    if (peak < HOLE_LEVEL * TONE_LEVEL) quiet.push(+(4 + (2 * at) / RATE).toFixed(3));
  }
  assert.deepEqual(quiet, [], 'beats where the mix falls silent');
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
  const passes = take.clips.filter((c) => c.track.startsWith('Take ')).sort((a, b) => a.offset - b.offset);
  assert.deepEqual(passes.map((c) => [c.track, c.startBeat, +c.length.toFixed(6)]), [1, 2, 3].map((n) => [`Take ${n}`, 0, PASS_S]));
  const wav = readWav(take.path);
  for (const pass of passes) {
    const from = Math.round(pass.offset * RATE);
    const clicks = offBeat(clickTimes(wav.left, RATE, from, from + PASS_S * RATE));
    assert.ok(clicks.length >= 6, `${pass.track}: the metronome is heard: ${clicks.length} clicks`);
    const ms = clicks.map((c) => (c * 1000).toFixed(1)).join(', ');
    assert.ok(clicks.every((c) => Math.abs(c) <= PLACED_WITHIN_S), `${pass.track}: the clicks land off the beat by ${ms} ms`);
  }
});
