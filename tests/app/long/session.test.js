// An hour's work in one start of the program, heard through a sound server the test starts
// itself, at 44.1 kHz and at 48 kHz: a tone is played, stopped, left for 20 s and played again,
// the sound server then stops taking sound for a while, and after all that takes are recorded
// through a loop-back: a straight one, a punch-in over a bed and three passes round a loop.
// On every Play the audio clock keeps to the wall clock and the tone is heard without a break;
// Stop silences the output at once; the sink's queue stays near its configured size; a stalled
// output stops playback with a message and the next Play plays; every take lands on the beat,
// the punch-in leaves no hole and the loop gives three takes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { pageModuleScript } from '../support/program.js';
import { clickAt } from '../support/windows.js';
import { deinterleave } from '../support/sound-server.js';
import { programWithSound } from '../support/sound-program.js';
import { oneClipArrangement } from '../support/one-clip.js';
import { toneChecks } from '../support/tone-breaks.js';
import { bedArrangement, clickTimes, floats, offBeat, passClicks, quietBeats, readWav, takePageCode } from '../support/recording-program.js';

const TONE_HZ = 997;
const TONE_LEVEL = 0.3;
const PLAY_S = 3;
const IDLE_S = 20;
// How far the audio clock may wander from the wall clock over one Play.
const CLOCK_WITHIN_S = 0.05;
// From Stop to silence at the speakers.
const SILENT_WITHIN_S = 0.25;
// What the sink is asked to keep queued, and how far above it the sound server's queue may go.
const SINK_QUEUE_S = 0.3;
const QUEUE_SLACK_S = 0.1;
const PLACED_WITHIN_S = 0.005;
const PASS_BEATS = 8;
const PASS_S = PASS_BEATS * 0.5;
// A tone the sound server resampled lies this far off the recurrence; a break by far more.
const RESAMPLED_MISS = 2e-3;
const EDGE_S = 0.05;
const FRAME_BYTES = 8;

const probe = pageModuleScript(`
try {
${takePageCode}
  const step = (name, value = {}) => report({ step: { [name]: value } });
  const epoch = () => performance.timeOrigin + performance.now();
  const rate = ctx.sampleRate;
  const buffer = ctx.createBuffer(2, rate * 120, rate);
  for (let c = 0; c < 2; c++) {
    const data = buffer.getChannelData(c);
    for (let i = 0; i < data.length; i++) data[i] = ${TONE_LEVEL} * Math.sin(2 * Math.PI * ${TONE_HZ} * i / rate);
  }
${oneClipArrangement('tone', 120)}
  const started = () => until(() => m.editor.playing && !m.playback.playPending, 60000);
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
    const text = toast();
    if (toasts.at(-1) !== text) toasts.push(text);
    return !m.editor.playing;
  }, 60000);
  step('stalled', { toasts, texts: [m.REBUILT_TEXT, m.STOPPED_TEXT], button: document.getElementById('btnPlay').textContent });
  m.startPlay();
  await started();
  step('played', await playFor(${PLAY_S * 1000}));

  // Takes through the loop-back: the metronome alone, straight; a punch-in over a bed; three
  // passes round a loop.
  m.state.clips.length = 0;
  m.afterEdit();
  m.editor.metronomeOn = true;
  m.startRecording();
  step('straight', await take((rec) => ctx.currentTime > rec.t0 + 4.5));
  m.editor.metronomeOn = false;
${bedArrangement}
  m.mic.recOpts = { ...m.mic.recOpts, punch: true };
  m.startRecording();
  const punched = await take(null);
  // the mix from bar 2 to bar 6, as export renders it
  const mix = await m.renderMix(ctx.sampleRate, 4, 24);
  step('punched', { ...punched, mix: b64(mix.getChannelData(0)),
    clips: m.state.clips.map((c) => [c.sourceId === 'bed' ? 'bed' : 'take', c.startBeat, c.startBeat + c.length * 2]) });
  m.state.clips.length = 0;
  m.afterEdit();
  m.editor.metronomeOn = true;
  Object.assign(m.editor.loop, { on: false, start: 0, end: ${PASS_BEATS} });
  m.mic.recOpts = { ...m.mic.recOpts, punch: false, loopTakes: true };
  m.startRecording();
  step('looped', await take((rec) => ctx.currentTime > rec.t0 + ${3 * PASS_S + 1}));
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
  test(`a session at ${rate} Hz: every Play keeps time and is heard whole, a stall stops with a message, the takes after it land on the beat`, { timeout: 600000 }, async (t) => {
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

    const straight = await run.step('straight', 120000);
    const punched = await run.step('punched', 120000);
    const looped = await run.step('looped', 120000);
    const offBy = (clicks) => clicks.map((c) => (c * 1000).toFixed(1)).join(', ');
    const onTheBeat = (name, clicks, least) => {
      assert.ok(clicks.length >= least, `${name}: the metronome is heard: ${clicks.length} clicks`);
      assert.ok(clicks.every((c) => Math.abs(c) <= PLACED_WITHIN_S), `${name}: the clicks land off the beat by ${offBy(clicks)} ms`);
    };
    assert.match(straight.toast, /^Recorded 0:0\d — saved in your Music folder$/);
    const wav = readWav(straight.path);
    onTheBeat('the straight take', offBeat(clickTimes(wav.left, wav.rate).map((s) => straight.startSec + s)), 3);

    assert.equal(punched.toast, 'Punched in 0:06 on "Bed" — saved in your Music folder');
    const clips = punched.clips.map(([kind, from, to]) => [kind, +from.toFixed(6), +to.toFixed(6)]).sort((a, b) => a[1] - b[1]);
    assert.deepEqual(clips, [['bed', 0, 8], ['take', 8, 20], ['bed', 20, 28]], 'the punch-in fills its range');
    assert.deepEqual(quietBeats(floats(punched.mix), ready.rate, 4, 1, 9), [], 'beats where the mix falls silent about the punch-in');

    assert.match(looped.toast, /^3 takes recorded — saved in your Music folder\./);
    const passes = passClicks(looped, PASS_S);
    assert.deepEqual(passes.map((c) => [c.track, c.startBeat, +c.length.toFixed(6)]), [1, 2, 3].map((n) => [`Take ${n}`, 0, PASS_S]));
    for (const { track, clicks } of passes) onTheBeat(track, clicks, 6);
  });
}
