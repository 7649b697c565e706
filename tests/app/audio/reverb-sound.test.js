// A shared reverb heard in the desktop program, through a sound server the test starts itself: a
// short burst on a track panned hard right, with a reverb it shares with a centred track, rings on
// after the burst on the right channel only (its reverb's crossed half turned back to the right),
// and dies away within its size.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageModuleScript } from '../support/program.js';
import { clickAt } from '../support/windows.js';
import { deinterleave } from '../support/sound-server.js';
import { playbackPageCode, programWithSound } from '../support/sound-program.js';
import { oneClipArrangement } from '../support/one-clip.js';
import { waitFor } from '../support/wait.js';

const RATE = 44100;
const BURST_S = 0.05;
const SIZE_S = 0.5;

const probe = pageModuleScript(`
try {
${playbackPageCode()}
  const buffer = ctx.createBuffer(1, rate * 2, rate);
  buffer.getChannelData(0).forEach((_, i, data) => { data[i] = i < ${BURST_S} * rate ? 0.5 * Math.sin(2 * Math.PI * 440 * i / rate) : 0; });
${oneClipArrangement('burst', 2)}
  const reverb = { on: true, size: ${SIZE_S}, mix: 0.6 };
  Object.assign(m.state.tracks[0], { pan: 1, fx: { ...m.defaultFx(), reverb } });
  m.state.tracks.push({ ...m.state.tracks[0], id: 't2', name: 'centre', pan: 0, fx: { ...m.defaultFx(), reverb: { ...reverb } } });
  m.afterEdit();
  const r = document.getElementById('btnPlay').getBoundingClientRect();
  report({ ready: { rate, play: [r.x + r.width / 2, r.y + r.height / 2] } });
  while (!m.editor.playing || m.playback.playPending) await new Promise((done) => setTimeout(done, 20));
  const start = m.playback.segs[0].t0;
  while (ctx.currentTime < start + 1.5) await new Promise((done) => setTimeout(done, 20));
  report({ played: { shared: !!m.playback.trackNodes.get('t1').send } });
} catch (error) {
  report({ ready: null, failure: String(error) + ' ' + error?.stack });
}`);

const rms = (samples, from, to) => Math.sqrt(samples.slice(from, to).reduce((sum, x) => sum + x * x, 0) / (to - from));
const peak = (samples) => samples.reduce((most, x) => Math.max(most, Math.abs(x)), 0);

test('a shared reverb rings on after a burst panned hard right, on the right only', { timeout: 300000 }, async (t) => {
  const { run, recorder, window, ready } = await programWithSound(t, 'sonavell-reverb-', probe, RATE);
  clickAt(window, ready.play);
  const { played } = await run.next('played');
  assert.ok(played.shared, 'the track sends into the shared reverb');
  // the sink plays what the context rendered a latency later
  const onsetOf = (right) => right.findIndex((x) => Math.abs(x) > 0.01);
  assert.ok(await waitFor(() => {
    const [, right] = deinterleave(recorder.soFar());
    const onset = onsetOf(right);
    return onset >= 0 && right.length > onset + RATE;
  }), 'the sink plays the burst and a second after it');
  const [left, right] = deinterleave(await recorder.stop());
  const onset = onsetOf(right);
  const at = (s) => onset + Math.round(s * RATE);
  const ringing = rms(right, at(BURST_S + 0.05), at(BURST_S + 0.2));
  assert.ok(ringing > 1e-3, `the reverb rings after the burst: ${ringing}`);
  assert.ok(rms(right, at(BURST_S + 0.35), at(BURST_S + 0.5)) < ringing / 4, 'and dies away');
  assert.ok(rms(right, at(BURST_S + SIZE_S + 0.05), at(BURST_S + SIZE_S + 0.3)) < 1e-5, 'gone after its size');
  assert.ok(peak(left) < 1e-4, `nothing on the left: ${peak(left)}`);
});
