// Three minutes of playback in the desktop program, heard through a sound server the test starts
// itself: a clip of one steady tone plays to its end, and the sink's monitor must hold that tone
// without a break. A pure tone obeys x[n+1] = 2 cos(w) x[n] - x[n-1] to float precision, so any
// gap, skipped or repeated stretch, however short, shows as a sample the recurrence misses. A
// dropout of the starved sink is told apart: silence in place of the tone, the tone after it on time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSync, openSync, readSync, statSync } from 'node:fs';
import { pageModuleScript } from '../support/program.js';
import { clickAt } from '../support/windows.js';
import { deinterleave } from '../support/sound-server.js';
import { programWithSound } from '../support/sound-program.js';
import { waitFor } from '../support/wait.js';
import { oneClipArrangement } from '../support/one-clip.js';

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
  await import('/app/main.js');
  const m = { ...(await import('/app/arrange/model.js')), ...(await import('/app/audio/playback.js')),
    ...(await import('/app/audio/fx-record.js')), ...(await import('/app/arrange/edit.js')) };
  const ctx = m.audio();
  const rate = ctx.sampleRate;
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

// A dropout of the sink under load: a run of exact silence inside the tone in place of as many of
// its samples, the tone after it on time, as a sink that keeps to its clock plays it.
const DROPOUT_FRAMES = 16;
// Samples of the tone either side of a silence that tell where the tone stands.
const FIT_FRAMES = 64;
const W = (2 * Math.PI * TONE_HZ) / RATE;
const TWICE_COS = 2 * Math.cos(W);

// The runs of silence in `left` between `from` and `to`, as [start, end) frames.
function silences(left, from, to) {
  const runs = [];
  for (let i = from; i < to; i++) {
    if (left[i] !== 0) continue;
    let end = i;
    while (end < to && left[end] === 0) end++;
    if (end - i >= DROPOUT_FRAMES) runs.push([i, end]);
    i = end;
  }
  return runs;
}

// Whether the tone after the silence [start, end) is where the tone before it would be by then:
// the tone fitted just before the silence, carried over it, lands on the samples just after it.
function onTime(left, [start, end]) {
  if (start - FIT_FRAMES < 0 || end + FIT_FRAMES > left.length) return false;
  let [cc, ss, cs, yc, ys] = [0, 0, 0, 0, 0];
  for (let n = start - FIT_FRAMES; n < start; n++) {
    const [c, si] = [Math.cos(W * n), Math.sin(W * n)];
    [cc, ss, cs, yc, ys] = [cc + c * c, ss + si * si, cs + c * si, yc + left[n] * c, ys + left[n] * si];
  }
  const det = cc * ss - cs * cs;
  const [C, S] = [(yc * ss - ys * cs) / det, (ys * cc - yc * cs) / det];
  for (let n = end; n < end + FIT_FRAMES; n++) {
    if (Math.abs(C * Math.cos(W * n) + S * Math.sin(W * n) - left[n]) > MISS) return false;
  }
  return true;
}

// The frames, between the first and the last sound, where the tone breaks, other than at the
// edges of the dropouts.
function toneBreaks(left, from, to, dropouts) {
  const breaks = [];
  for (let i = from + 1; i < to - 1; i++) {
    if (Math.abs(left[i + 1] - TWICE_COS * left[i] + left[i - 1]) <= MISS) continue;
    if (!dropouts.some(([start, end]) => i >= start - 1 && i <= end)) breaks.push(i);
  }
  return breaks;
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
  const runs = silences(left, first, last);
  const dropouts = runs.filter((run) => onTime(left, run));
  for (const [start, end] of dropouts) t.diagnostic(`the sink dropped out at ${seconds(start)} for ${(end - start) / RATE} s`);
  const late = runs.filter((run) => !dropouts.includes(run)).map(([start]) => seconds(start));
  assert.deepEqual(late, [], 'the tone after each silence is on time');
  const breaks = toneBreaks(left, first, last, dropouts);
  assert.deepEqual(breaks.slice(0, 10).map(seconds), [], `the tone breaks ${breaks.length} times`);
});
