// The master limiter as it is heard through a sound server the test starts itself: a loud part
// far over full scale and then a part that stays below the ceiling are played with the limiter
// on (as it is by default) and the sink's monitor is recorded. No recorded sample may pass the
// ceiling, and the quiet part must come out at its own level.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageModuleScript } from '../support/program.js';
import { clickAt } from '../support/windows.js';
import { deinterleave } from '../support/sound-server.js';
import { playbackPageCode, programWithSound } from '../support/sound-program.js';
import { soundingBlocks } from '../support/sounding-blocks.js';
import { waitFor } from '../support/wait.js';

const RATE = 44100;
const CEILING = 0.98;
const QUIET_PEAK = 0.9;
const PART_SECONDS = 3;

// Two clips back to back on one track: 3 s of a 220 Hz sine at 1.8 with noise on it, then 3 s of
// a 330 Hz sine peaking at 0.9.
const probe = () => pageModuleScript(`
try {
${playbackPageCode()}
  const part = (level, hz, noisy) => {
    const buffer = ctx.createBuffer(2, rate * ${PART_SECONDS}, rate);
    let seed = 7;
    for (let c = 0; c < 2; c++) {
      const data = buffer.getChannelData(c);
      for (let i = 0; i < data.length; i++) {
        seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
        data[i] = level * Math.sin(2 * Math.PI * hz * i / rate) + (noisy ? 0.4 * (seed / 2 ** 32 * 2 - 1) : 0);
      }
    }
    return buffer;
  };
  const source = (id, buffer) => ({ id, name: id + '.wav', buffer, duration: buffer.duration, bpm: 120, beatmatch: false,
    firstBeat: 0, stretches: new Map(), stretchPending: new Set() });
  m.editor.sources.set('loud', source('loud', part(1.8, 220, true)));
  m.editor.sources.set('quiet', source('quiet', part(${QUIET_PEAK}, 330, false)));
  const clip = (id, sourceId, startBeat) => ({ id, trackId: 't1', sourceId, startBeat, offset: 0, length: ${PART_SECONDS}, gain: 1, pitch: 0, reverse: false });
  Object.assign(m.state, { bpm: 120, tempos: [], master: { volume: 1, limiter: true },
    tracks: [{ id: 't1', name: 'Parts', color: '#4fb3ff', volume: 1, pan: 0, mute: false, solo: false, fx: m.defaultFx() }],
    clips: [clip('c1', 'loud', 0), clip('c2', 'quiet', ${PART_SECONDS * 2})] });
  m.afterEdit();
  const rect = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; };
  report({ ready: { rate, play: rect('btnPlay') } });
  while (!m.editor.playing || m.playback.playPending) await new Promise((r) => setTimeout(r, 20));
  report({ playing: { limiter: m.playback.masterChain.out.constructor.name } });
  while (m.editor.playing) await new Promise((r) => setTimeout(r, 20));
  report({ ended: true });
} catch (error) {
  report({ ready: null, failure: String(error) + ' ' + error?.stack });
}`);

test('through the sound server the limiter lets nothing over its ceiling and leaves a quieter part as it is', { timeout: 300000 }, async (t) => {
  const { run, recorder, window, ready } = await programWithSound(t, 'sonavell-limiter-', probe(), RATE);
  clickAt(window, ready.play);
  const { playing } = await run.next('playing');
  assert.equal(playing.limiter, 'AudioWorkletNode', 'the limiter runs in its worklet');
  await run.next('ended');
  // the sink plays on for its latency after the page's clock has passed the end
  const heard = () => soundingBlocks(deinterleave(recorder.soFar()));
  assert.ok(await waitFor(() => {
    const blocks = heard();
    return blocks.length > 0 && recorder.soFar().length / 2 - blocks.at(-1)[1] > 0.5 * RATE;
  }), 'the sound ends');
  const recording = deinterleave(await recorder.stop());

  const blocks = soundingBlocks(recording);
  const heardFrames = blocks.reduce((sum, [s, e]) => sum + e - s, 0);
  assert.ok(heardFrames > 2 * PART_SECONDS * RATE * 0.95, `both parts were heard: ${heardFrames / RATE} s`);
  const peakIn = (from, to) => {
    let peak = 0;
    for (const channel of recording) for (let i = from; i < to; i++) peak = Math.max(peak, Math.abs(channel[i]));
    return peak;
  };
  const overall = peakIn(0, recording[0].length);
  assert.ok(overall <= CEILING + 1e-6, `a recorded sample reached ${overall}`);
  assert.ok(overall > 0.95, `the loud part was limited at the ceiling: ${overall}`);
  // The last 1.5 s of sound lie well after the loud part, past the limiter's release.
  const end = blocks.at(-1)[1];
  const quietDb = 20 * Math.log10(peakIn(end - Math.round(1.5 * RATE), end) / QUIET_PEAK);
  assert.ok(Math.abs(quietDb) < 0.1, `the quiet part came out ${quietDb.toFixed(2)} dB off its level`);
});
