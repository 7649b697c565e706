// An hour's work in one start of the program, heard through a sound server the test starts
// itself, at 44.1 kHz and at 48 kHz: a tone is played, stopped, left for 20 s and played again,
// the sound server then stops taking sound for a while, and a take is recorded after all that.
// On every Play the audio clock keeps to the wall clock and the tone is heard without a break;
// Stop silences the output at once; the sink's queue stays near its configured size; a stalled
// output stops playback with a message and the next Play plays; the take lands on the beat.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { pageModuleScript } from '../support/program.js';
import { clickAt } from '../support/windows.js';
import { deinterleave } from '../support/sound-server.js';
import { programWithSound } from '../support/sound-program.js';
import { oneClipArrangement } from '../support/one-clip.js';
import { toneChecks } from '../support/tone-breaks.js';
import { clicksOffBeat } from '../support/takes.js';

const TONE_HZ = 997;
const TONE_LEVEL = 0.3;
const PLAY_S = 3;
const IDLE_S = 20;
// How far the audio clock may wander from the wall clock over one Play.
const CLOCK_WITHIN_S = 0.05;
// From Stop to silence at the speakers.
const SILENT_WITHIN_S = 0.25;
// What the sink is asked to keep queued, and how far above it the sound server's queue may go.
const SINK_QUEUE_S = 0.2;
const QUEUE_SLACK_S = 0.1;
const PLACED_WITHIN_S = 0.005;
const BEAT_S = 0.5;
// A tone the sound server resampled lies this far off the recurrence; a break by far more.
const RESAMPLED_MISS = 2e-3;
const EDGE_S = 0.05;
const FRAME_BYTES = 8;

const probe = pageModuleScript(`
try {
  await import('/app/main.js');
  const m = { ...(await import('/app/arrange/model.js')), ...(await import('/app/audio/playback.js')),
    ...(await import('/app/audio/transport.js')), ...(await import('/app/audio/take-state.js')),
    ...(await import('/app/audio/recording.js')), ...(await import('/app/audio/stall-watch.js')),
    ...(await import('/app/arrange/tempo-map.js')), ...(await import('/app/audio/fx-record.js')),
    ...(await import('/app/arrange/edit.js')) };
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (ready, ms = 60000) => { for (let w = 0; !ready() && w < ms; w += 10) await sleep(10); return ready(); };
  const step = (name, value = {}) => report({ step: { [name]: value } });
  const epoch = () => performance.timeOrigin + performance.now();
  const ctx = m.audio();
  const rate = ctx.sampleRate;
  const buffer = ctx.createBuffer(2, rate * 120, rate);
  for (let c = 0; c < 2; c++) {
    const data = buffer.getChannelData(c);
    for (let i = 0; i < data.length; i++) data[i] = ${TONE_LEVEL} * Math.sin(2 * Math.PI * ${TONE_HZ} * i / rate);
  }
${oneClipArrangement('tone', 120)}
  const started = () => until(() => m.editor.playing && !m.playback.playPending);
  // How far the wall clock and the audio clock drift apart while playing for \`ms\`, read every
  // 20 ms from the first block on.
  const clockSpread = async (ms) => {
    const offsets = [];
    for (const end = performance.now() + ms; performance.now() < end; await sleep(20)) {
      offsets.push(performance.now() / 1000 - ctx.currentTime);
    }
    return Math.max(...offsets) - Math.min(...offsets);
  };
  const playFor = async (ms) => {
    const spread = await clockSpread(ms);
    const stoppedAt = epoch();
    m.stopAndReturn();
    return { spread, stoppedAt };
  };
  const r = document.getElementById('btnPlay').getBoundingClientRect();
  report({ ready: { rate, play: [r.x + r.width / 2, r.y + r.height / 2] } });
  await started();
  step('played', await playFor(${PLAY_S * 1000}));
  await sleep(${IDLE_S * 1000});
  m.startPlay();
  await started();
  step('playing');
  step('played', await playFor(${PLAY_S * 1000}));

  // The sound server stops taking sound while playing.
  m.startPlay();
  await started();
  await sleep(500);
  step('stall');
  const toasts = [];
  await until(() => {
    const text = document.getElementById('toast').textContent;
    if (toasts.at(-1) !== text) toasts.push(text);
    return !m.editor.playing;
  });
  step('stalled', { toasts, texts: [m.REBUILT_TEXT, m.STOPPED_TEXT], button: document.getElementById('btnPlay').textContent });
  m.startPlay();
  await started();
  step('played', await playFor(${PLAY_S * 1000}));

  // A straight take of the metronome alone, recorded through the loop-back.
  m.state.clips.length = 0;
  m.afterEdit();
  m.editor.metronomeOn = true;
  const clips = m.state.clips.length;
  m.startRecording();
  if (!(await until(() => m.takes.rec?.t0 != null))) throw new Error('no take ran');
  const rec = m.takes.rec;
  await until(() => ctx.currentTime > rec.t0 + 4.5);
  m.toggleRecording();
  await until(() => m.takes.rec !== rec && !m.takes.savingTake && m.state.clips.length > clips);
  const clip = m.state.clips.at(-1);
  step('take', { path: m.editor.sources.get(clip.sourceId)?.serverPath ?? null, startSec: m.beatToSec(clip.startBeat),
    toast: document.getElementById('toast').textContent });
} catch (error) {
  report({ step: { error: String(error) + ' ' + error?.stack } });
}`);

// The monitor's frames against the wall clock: the file's size read every 10 ms. A frame cannot
// arrive before it was played, so the least lead of arrival over frames gives when frame 0 was
// played; `playedAt(frame)` answers when a frame was played, in epoch milliseconds.
function frameClock(file, rate) {
  let least = Infinity;
  const read = () => {
    let frames = 0;
    try {
      frames = Math.floor(statSync(file).size / FRAME_BYTES);
    } catch {
      return; // not made yet
    }
    if (frames > 0) least = Math.min(least, Date.now() - (frames / rate) * 1000);
  };
  const timer = setInterval(read, 10);
  return { playedAt: (frame) => least + (frame / rate) * 1000, stop: () => clearInterval(timer) };
}

// The runs of sound in `left`, as [start, end) frames, apart by at least half a second.
function bursts(left, rate) {
  const runs = [];
  let start = -1;
  let quiet = 0;
  for (let i = 0; i < left.length; i++) {
    if (left[i] !== 0) {
      if (start < 0) start = i;
      quiet = 0;
    } else if (start >= 0 && ++quiet > rate / 2) {
      runs.push([start, i - quiet + 1]);
      [start, quiet] = [-1, 0];
    }
  }
  if (start >= 0) runs.push([start, left.length - quiet]);
  return runs;
}

// The sink-input's queue in seconds, as the sound server tells it.
function serverQueue(sound) {
  const text = sound.pactl('list', 'sink-inputs');
  const usec = (name) => Number(new RegExp(`${name} Latency: (\\d+) usec`).exec(text)?.[1]);
  return (usec('Buffer') + usec('Sink')) / 1e6;
}

for (const rate of [44100, 48000]) {
  test(`a session at ${rate} Hz: every Play keeps time and is heard whole, a stall stops with a message, a take after it lands on the beat`, { timeout: 600000 }, async (t) => {
    const { run, sound, recorder, file, window, ready } = await programWithSound(t, 'sonavell-session-', probe, rate,
      { microphone: 'loopback', sameRate: false });
    const frames = frameClock(file, rate);
    t.after(frames.stop);
    clickAt(window, ready.play);
    const plays = [await run.step('played')];
    await run.step('playing', (IDLE_S + 120) * 1000);
    const queue = serverQueue(sound);
    assert.ok(queue < SINK_QUEUE_S + QUEUE_SLACK_S, `the sound server holds ${queue} s of the program's sound`);
    plays.push(await run.step('played'));
    const heard = deinterleave(recorder.soFar())[0];

    await run.step('stall');
    sound.pactl('suspend-sink', sound.sink, '1');
    const stalled = await run.step('stalled');
    sound.pactl('suspend-sink', sound.sink, '0');
    assert.deepEqual(stalled.toasts.filter((text) => stalled.texts.includes(text)), stalled.texts, 'told of the restart, then of the stop');
    assert.equal(stalled.button, '▶');
    plays.push(await run.step('played'));
    const take = await run.step('take', 120000);
    frames.stop();

    plays.forEach(({ spread }, i) => assert.ok(spread <= CLOCK_WITHIN_S, `Play ${i + 1}: the audio clock strays ${spread} s from the wall clock`));
    const runs = bursts(heard, rate);
    assert.equal(runs.length, 2, `two Plays heard before the stall: ${JSON.stringify(runs)}`);
    const edge = Math.round(EDGE_S * rate);
    const checks = toneChecks(TONE_HZ, rate, rate === 44100 ? 1e-4 : RESAMPLED_MISS);
    runs.forEach(([start, end], i) => {
      assert.ok(end - start > (PLAY_S - 0.5) * rate, `Play ${i + 1} heard for ${(end - start) / rate} s`);
      const { late, breaks } = checks.judge(heard, start + edge, end - edge);
      const at = (frame) => ((frame - start) / rate).toFixed(3);
      assert.deepEqual([...late, ...breaks].slice(0, 10).map(at), [], `Play ${i + 1}: the tone breaks`);
      const silentAfter = (frames.playedAt(end) - plays[i].stoppedAt) / 1000;
      assert.ok(silentAfter <= SILENT_WITHIN_S, `Play ${i + 1}: silent ${silentAfter} s after Stop`);
    });

    assert.ok(take.toast.includes(' — saved in your Music folder'), take.toast);
    const clicks = clicksOffBeat(take, BEAT_S);
    assert.ok(clicks.length >= 3, `the metronome is heard in the take: ${clicks.length} clicks`);
    const ms = clicks.map((c) => (c * 1000).toFixed(1)).join(', ');
    assert.ok(clicks.every((c) => Math.abs(c) <= PLACED_WITHIN_S), `the clicks land off the beat by ${ms} ms`);
  });
}
