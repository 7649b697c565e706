// Voice-over takes in the desktop program from a sound server the test starts. A pipe source fed
// with a tone is the microphone, mono and then stereo: its take's WAV in "Corvessa
// Stems/Recordings" must hold that tone, its capture stamped. A source remapped from the
// sink's monitor is the microphone: the metronome is recorded in a straight take and then in a
// punch-in, and the clicks of each must land on the beat, as the straight take's live drawing
// showed them while it ran.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { restoreCapture } from '../../../page/app/audio/capture-stamps.js';
import { BEAT_S, clickTimes, drawnClicks, floats, offBeat, RATE, readWav, recordTakes, stampedShare } from '../support/recording-program.js';

const TONE_HZ = 440;
const TONE_LEVEL = 0.5;
// How far off its beat a recorded click may land.
const PLACED_WITHIN_S = 0.005;
// How far from where the take lands its live drawing may show it: its waveform's bins are
// 5 ms long.
const DRAWN_WITHIN_S = 0.01;

for (const micChannels of [1, 2]) {
  test(`a take from a ${micChannels === 1 ? 'mono' : 'stereo'} microphone playing a tone is saved holding that tone, its capture stamped`, { timeout: 300000 }, async (t) => {
    // Stopped 4 s into it by the audio clock: what was played last had not been heard yet, so the
    // take holds less.
    const { takes: [take] } = await recordTakes(t, 'pipe', { micChannels, feed: (s) => TONE_LEVEL * Math.sin(2 * Math.PI * TONE_HZ * s),
      stopWhen: 'ctx.currentTime > rec.t0 + 4', keepCapture: true });
    assert.ok(stampedShare(floats(take.captured)) > 0.9, 'the capture carries its stamps');
    // the pulse: a 3 px glow of rgba(224, 52, 74, .35) that fades out and in again over each second
    const glows = take.shadows.map((shadow) => /rgba\(224, 52, 74, ([\d.]+)\).*\b3px\b/.exec(shadow)?.[1]).filter(Boolean).map(Number);
    assert.ok(glows.length && Math.max(...glows) > 0.3 && Math.min(...glows) < 0.05, `the Rec button's shadows: ${take.shadows}`);
    const wav = readWav(take.path);
    assert.deepEqual([wav.bits, wav.channels, wav.rate], [24, 2, RATE]);
    assert.ok(wav.left.length > 1.8 * RATE, `${wav.left.length / RATE} s`);
    // the pitch from the usual distance between upward zero crossings, so that a dropout of the
    // loaded machine's sound path does not count
    const middle = wav.left.subarray(Math.round(0.5 * RATE), Math.round(1.5 * RATE));
    const crossings = [];
    for (let i = 1; i < middle.length; i++) if (middle[i - 1] < 0 && middle[i] >= 0) crossings.push(i);
    const periods = crossings.slice(1).map((c, i) => c - crossings[i]).sort((a, b) => a - b);
    const hz = RATE / periods[Math.floor(periods.length / 2)];
    assert.ok(Math.abs(hz - TONE_HZ) < 0.01 * TONE_HZ, `the tone's pitch: ${hz} Hz`);
    const peak = middle.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    assert.ok(Math.abs(peak - TONE_LEVEL) < 0.02, `the tone's level: ${peak}`);
  });
}

const ms = (seconds) => seconds.map((s) => (s * 1000).toFixed(1)).join(', ');

test('the metronome recorded through a loop-back lands on the beat, in a straight take and in a punch-in, where the live take showed it', { timeout: 300000 }, async (t) => {
  const { takes } = await recordTakes(t, 'loopback', {
    setup: 'm.editor.metronomeOn = true;',
    stopWhen: 'ctx.currentTime > rec.t0 + 4.5', punchIn: [4, 10], drawn: true, keepCapture: true,
  });
  assert.equal(takes.length, 2);
  for (const [name, take] of [['straight', takes[0]], ['punch-in', takes[1]]]) {
    const captured = floats(take.captured);
    assert.ok(restoreCapture([[captured, captured]], Infinity), `${name}: the capture carries its stamps`);
    const wav = readWav(take.path);
    const clicks = offBeat(clickTimes(wav.left, wav.rate).map((s) => take.startSec + s));
    assert.ok(clicks.length >= 3, `${name}: the metronome is heard: ${clicks.length} clicks`);
    assert.ok(clicks.every((c) => Math.abs(c) <= PLACED_WITHIN_S), `${name}: the clicks land off the beat by ${ms(clicks)} ms`);
  }
  const { drawn, startSec } = takes[0];
  assert.ok(drawn.header != null, 'the live take is drawn');
  const drawnStart = drawn.header * BEAT_S;
  assert.ok(Math.abs(drawnStart - startSec) <= DRAWN_WITHIN_S, `the live take begins at ${drawnStart} s, the take at ${startSec} s`);
  const drawnOff = offBeat(drawnClicks(drawn));
  assert.ok(drawnOff.length >= 3, `the live waveform shows the clicks: ${drawn.tall}`);
  assert.ok(drawnOff.every((c) => Math.abs(c) <= DRAWN_WITHIN_S), `the live waveform shows the clicks off the beat by ${ms(drawnOff)} ms`);
});
