// Playback in the desktop program, heard through a sound server the test starts itself: Play is
// pressed with a real click, the sink's monitor is recorded, and what was recorded must be found
// sample for sample, in order, in an offline render of the same arrangement. Stop silences it,
// and the loudness readout shows a value while playing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageModuleScript } from '../support/program.js';
import { clickAt, pause } from '../support/windows.js';
import { deinterleave } from '../support/sound-server.js';
import { playbackPageCode, programWithSound } from '../support/sound-program.js';
import { findPieces, soundingBlocks } from '../support/sounding-blocks.js';
import { oneClipArrangement } from '../support/one-clip.js';
import { waitFor } from '../support/wait.js';

const RATE = 44100;
const NOISE_SECONDS = 8;
// Samples at each end of a block that a dropout may have cut into.
const SEAM = 2;
// Silence kept before the start in the render the recording is looked up in.
const LEAD_SECONDS = 0.05;

// Seeded noise on one track, limiter off. Once playing, the same builders render it offline
// from the live start's own clock time: the gain ramps' times are then the same numbers, so
// every sample can be equal (another start time rounds a ramp's samples otherwise).
const probe = () => pageModuleScript(`
try {
${playbackPageCode('/app/audio/master-chain.js', '/app/audio/track-graph.js', '/app/audio/scheduler.js')}
  const buffer = ctx.createBuffer(2, rate * ${NOISE_SECONDS}, rate);
  let seed = 20261219;
  for (let c = 0; c < 2; c++) {
    const data = buffer.getChannelData(c);
    for (let i = 0; i < data.length; i++) {
      seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
      data[i] = 0.25 * (seed / 2 ** 32 * 2 - 1);
    }
  }
${oneClipArrangement('noise', NOISE_SECONDS)}
  const rect = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; };
  report({ ready: { rate, play: rect('btnPlay'), stop: rect('btnStop') } });
  while (!m.editor.playing || m.playback.playPending) await new Promise((r) => setTimeout(r, 20));
  const { t0: start, b0: from } = m.playback.segs[0];
  // The render is reported from ${LEAD_SECONDS} s before the start on.
  const lead = Math.round(start * rate) - Math.round(${LEAD_SECONDS} * rate);
  const offline = new OfflineAudioContext(2, lead + Math.round(rate * (${LEAD_SECONDS} + ${NOISE_SECONDS} + 0.2)), rate);
  const chain = m.buildMaster(offline, offline.destination);
  m.scheduleRange(offline, m.buildTrackNodes(offline, chain.input), from, 2 * ${NOISE_SECONDS}, start, []);
  const rendered = await offline.startRendering();
  const b64 = (samples) => { let s = ''; const bytes = new Uint8Array(samples.buffer); for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode(...bytes.subarray(i, i + 8192)); return btoa(s); };
  report({ render: { left: b64(rendered.getChannelData(0).subarray(lead)), right: b64(rendered.getChannelData(1).subarray(lead)) } });
  // 1.5 s, and as much of the context's own clock past the clip's start: a loaded machine may
  // render slower than the wall clock runs.
  await new Promise((r) => setTimeout(r, 1500));
  while (ctx.currentTime < start + 1.5) await new Promise((r) => setTimeout(r, 20));
  // the readout follows the frames, which a loaded machine may hold back for a while
  const lufs = () => document.getElementById('masterLufs').textContent;
  for (let waited = 0; lufs() === '— LUFS' && waited < 5000; waited += 50) await new Promise((r) => setTimeout(r, 50));
  report({ playing: { lufs: lufs(), state: ctx.state, button: document.getElementById('btnPlay').textContent } });
  while (m.editor.playing) await new Promise((r) => setTimeout(r, 20));
  for (let i = 0; i < 2; i++) await new Promise((r) => requestAnimationFrame(r));
  report({ stopped: { lufs: document.getElementById('masterLufs').textContent } });
} catch (error) {
  report({ ready: null, failure: String(error) + ' ' + error?.stack });
}`);

const floats = (b64) => {
  const bytes = Buffer.from(b64, 'base64');
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
};

test('Play is heard through the sound server exactly as rendered, and Stop silences it', { timeout: 300000 }, async (t) => {
  const { run, recorder, window, ready } = await programWithSound(t, 'sonavell-sound-', probe(), RATE);

  clickAt(window, ready.play);
  const { render: rendered } = await run.next('render');
  const { playing } = await run.next('playing');
  assert.equal(playing.state, 'running');
  assert.equal(playing.button, '❚❚');
  assert.match(playing.lufs, /^−\d+\.\d LUFS$/, 'the readout shows a value while playing');
  // The context's clock runs ahead of the sink by the output's latency, and Stop drops what is
  // still on its way: Stop is pressed once the sink has played the 1.5 s.
  const heardSoFar = () => soundingBlocks(deinterleave(recorder.soFar())).reduce((sum, [s, e]) => sum + e - s, 0);
  assert.ok(await waitFor(() => heardSoFar() > 1.5 * RATE), 'the sink plays 1.5 s');
  clickAt(window, ready.stop);
  const { stopped } = await run.next('stopped');
  assert.equal(stopped.lufs, '— LUFS');
  pause(1);
  const recording = deinterleave(await recorder.stop());

  const render = [floats(rendered.left), floats(rendered.right)];
  const blocks = soundingBlocks(recording);
  assert.ok(blocks.length > 0, 'something was heard');
  let from = 0;
  let heard = 0;
  for (const [i, block] of blocks.entries()) {
    // The first start and the last end are the real edges of the sound; the others are dropouts.
    const seams = { head: i === 0 ? 0 : SEAM, tail: i === blocks.length - 1 ? 0 : SEAM, seam: SEAM };
    const pieces = findPieces(recording, render, block, from, seams);
    assert.ok(pieces?.length, `the block at frames ${block} of the recording is in the render`);
    // The stream may lose its very first frames while the output starts up.
    if (i === 0) assert.ok(pieces[0].at > Math.round(LEAD_SECONDS * RATE), `nothing before the clip starts: ${pieces[0].at}`);
    from = pieces.at(-1).at + pieces.at(-1).frames;
    heard += block[1] - block[0];
  }
  const lastSound = blocks.at(-1)[1];
  assert.ok(heard > 1.5 * RATE, `at least the 1.5 s before Stop was heard: ${heard / RATE} s`);
  assert.ok(from < RATE * (NOISE_SECONDS - 0.5), 'Stop cut the clip short');
  assert.ok(recording[0].length - lastSound > 0.8 * RATE, 'silence after Stop until the recording ends');
});
