// Three minutes of playback in the desktop program, heard through a sound server the test starts
// itself: a clip of one steady tone plays to its end, and the sink's monitor must hold that tone
// without a break (tone-breaks.js).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSync, openSync, readSync, statSync } from 'node:fs';
import { pageModuleScript } from '../support/program.js';
import { clickAt } from '../support/windows.js';
import { deinterleave } from '../support/sound-server.js';
import { playbackPageCode, programWithSound } from '../support/sound-program.js';
import { waitFor } from '../support/wait.js';
import { oneClipArrangement } from '../support/one-clip.js';
import { toneChecks } from '../support/tone-breaks.js';

const RATE = 44100;
const TONE_HZ = 997;
const TONE_LEVEL = 0.3;
const CLIP_SECONDS = 190;
const HEARD_SECONDS = 180;
// The clip's ramps and the track's filters settle within this much of each end.
const EDGE_S = 0.2;
// Float rounding stays near 1e-7; a break of the tone, even by a part of a sample, misses by more.
const MISS = 1e-4;
// Silence after the clip that shows the sink has played everything queued.
const TAIL_S = 0.5;
const FRAME_BYTES = 8;

const probe = pageModuleScript(`
try {
${playbackPageCode()}
  const buffer = ctx.createBuffer(2, rate * ${CLIP_SECONDS}, rate);
  for (let c = 0; c < 2; c++) {
    const data = buffer.getChannelData(c);
    for (let i = 0; i < data.length; i++) data[i] = ${TONE_LEVEL} * Math.sin(2 * Math.PI * ${TONE_HZ} * i / rate);
  }
${oneClipArrangement('tone', CLIP_SECONDS)}
  const r = document.getElementById('btnPlay').getBoundingClientRect();
  report({ ready: { rate, play: [r.x + r.width / 2, r.y + r.height / 2] } });
  while (!m.editor.playing) await new Promise((done) => setTimeout(done, 50));
  while (m.editor.playing) await new Promise((done) => setTimeout(done, 200));
  report({ ended: true });
} catch (error) {
  report({ ready: null, failure: String(error) + ' ' + error?.stack });
}`);

// Whether the last `seconds` recorded so far are silent, read from the file's end alone.
function endsInSilence(file, seconds) {
  const bytes = Math.round(seconds * RATE) * FRAME_BYTES;
  const size = statSync(file).size;
  if (size < bytes) return false;
  const tail = Buffer.alloc(bytes);
  const fd = openSync(file, 'r');
  try {
    readSync(fd, tail, 0, bytes, size - bytes - (size % FRAME_BYTES));
  } finally {
    closeSync(fd);
  }
  const samples = new Float32Array(tail.buffer, tail.byteOffset, bytes / 4);
  return samples.every((v) => v === 0);
}

test('three minutes of a tone play through the sound server without a break', { timeout: 600000 }, async (t) => {
  const { run, recorder, file, window, ready } = await programWithSound(t, 'sonavell-continuity-', probe, RATE);
  clickAt(window, ready.play);
  await run.next('ended', (CLIP_SECONDS + 120) * 1000);
  assert.ok(await waitFor(() => endsInSilence(file, TAIL_S)), 'the sink played out what was queued');
  const [left] = deinterleave(await recorder.stop());

  let first = left.findIndex((v) => v !== 0);
  let last = left.length - 1;
  while (last > first && left[last] === 0) last--;
  assert.ok(first >= 0, 'the tone was heard');
  assert.ok(last - first > HEARD_SECONDS * RATE, `${HEARD_SECONDS} s heard: ${(last - first) / RATE} s`);
  first += Math.round(EDGE_S * RATE);
  last -= Math.round(EDGE_S * RATE);
  const seconds = (frame) => `${((frame - first) / RATE).toFixed(3)} s`;
  const { dropouts, late, breaks } = toneChecks(TONE_HZ, RATE, MISS).judge(left, first, last);
  for (const [start, end] of dropouts) t.diagnostic(`the sink dropped out at ${seconds(start)} for ${(end - start) / RATE} s`);
  assert.deepEqual(late.map(seconds), [], 'the tone after each silence is on time');
  assert.deepEqual(breaks.slice(0, 10).map(seconds), [], `the tone breaks ${breaks.length} times`);
});
