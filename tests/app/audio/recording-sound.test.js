// Voice-over takes in the desktop program from a sound server the test starts. A pipe source fed
// with a tone is the microphone: its take's WAV in "Corvessa Stems/Recordings" must hold that
// tone. A source remapped from the sink's monitor is the microphone: the metronome is recorded
// in a straight take and then in a punch-in, and the clicks of each must land on the beat.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launchProgram, testHome, pageModuleScript } from '../support/program.js';
import { pause, visibleWindow, xdotool } from '../support/windows.js';
import { startSoundServer } from '../support/sound-server.js';
import { restoreCapture } from '../../../page/app/audio/capture-stamps.js';
import { clicksOffBeat, readWav } from '../support/takes.js';

const RATE = 44100;
const TONE_HZ = 440;
const TONE_LEVEL = 0.5;
// How far off its beat a recorded click may land.
const PLACED_WITHIN_S = 0.005;
// 120 BPM
const BEAT_S = 0.5;

// The first take starts on a real click of Rec and is stopped once the audio clock is
// `firstSeconds` into it; with `punchIn` [start, end] (beats), a second take punches in there and
// ends by itself.
const probe = (firstSeconds, punchIn) => pageModuleScript(`
try {
  await import('/app/main.js');
  const m = { ...(await import('/app/arrange/model.js')), ...(await import('/app/audio/playback.js')),
    ...(await import('/app/audio/take-state.js')), ...(await import('/app/audio/recording.js')),
    ...(await import('/app/audio/mic-input.js')), ...(await import('/app/arrange/tempo-map.js')) };
  m.editor.metronomeOn = true;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (ready, ms) => { for (let w = 0; !ready() && w < ms; w += 20) await sleep(20); return ready(); };
  const ctx = m.audio();
  // Records until the audio clock is \`seconds\` into the take and stops it, or with no
  // \`seconds\` until it ends by itself; answers the placed take with the Rec button's shadows as
  // the web view computed them while it ran.
  const take = async (seconds) => {
    const shadows = new Set();
    const watch = setInterval(() => shadows.add(getComputedStyle(document.getElementById('btnRec')).boxShadow), 20);
    if (!(await until(() => m.takes.rec?.t0 != null, 30000))) throw new Error('no take ran');
    const rec = m.takes.rec;
    // the blocks as captured, the last ones still to come
    const chunks = rec.chunks;
    const before = m.state.clips.length;
    if (seconds != null) {
      await until(() => ctx.currentTime > rec.t0 + seconds, 30000);
      m.toggleRecording();
    }
    await until(() => m.takes.rec !== rec && !m.takes.savingTake && m.state.clips.length > before, 30000);
    clearInterval(watch);
    const clip = m.state.clips.at(-1);
    const left = new Float32Array(chunks.reduce((n, [L]) => n + L.length, 0));
    let at = 0;
    for (const [L] of chunks) { left.set(L, at); at += L.length; }
    let captured = '';
    const bytes = new Uint8Array(left.buffer);
    for (let i = 0; i < bytes.length; i += 8192) captured += String.fromCharCode(...bytes.subarray(i, i + 8192));
    return { captured: btoa(captured), path: m.editor.sources.get(clip?.sourceId)?.serverPath ?? null,
      startSec: rec.saving ? m.beatToSec(rec.saving.startBeat) : null,
      toast: document.getElementById('toast').textContent, shadows: [...shadows] };
  };
  const r = document.getElementById('btnRec').getBoundingClientRect();
  report({ ready: { rec: [r.x + r.width / 2, r.y + r.height / 2] } });
  const done = [await take(${firstSeconds})];
  const punchIn = ${JSON.stringify(punchIn)};
  if (punchIn) {
    [m.editor.loop.start, m.editor.loop.end] = punchIn;
    m.mic.recOpts = { ...m.mic.recOpts, punch: true };
    m.startRecording();
    done.push(await take(null));
  }
  report({ takes: done });
} catch (error) {
  report({ ready: null, takes: null, failure: String(error) + ' ' + error?.stack });
}`);

// The program with a sound server whose default input is `microphone`; answers its takes.
async function recordTakes(t, microphone, { firstSeconds, punchIn = null, feed = null }) {
  const home = testHome(t, 'sonavell-rec-');
  const sound = await startSoundServer(t, home, RATE, { microphone });
  if (feed) sound.feedMicrophone(feed);
  const run = launchProgram(home, [], probe(firstSeconds, punchIn), sound.clientEnv);
  t.after(() => run.child.kill('SIGKILL'));
  const { ready, failure } = await run.next('ready');
  assert.ok(ready, failure);
  const window = visibleWindow('Sonavell');
  assert.ok(window, 'the main window shows');
  xdotool('mousemove', '--window', window, String(Math.round(ready.rec[0])), String(Math.round(ready.rec[1])));
  pause(0.1);
  xdotool('click', '1');
  const answer = await run.next('takes');
  assert.ok(answer.takes, answer.failure);
  for (const take of answer.takes) {
    assert.ok(take.toast.includes(' — saved in your Music folder'), take.toast);
    assert.ok(take.path.startsWith(join(home, 'Music', 'Corvessa Stems', 'Recordings') + '/'), take.path);
  }
  return answer.takes;
}

test('a take from a microphone playing a tone is saved holding that tone', { timeout: 300000 }, async (t) => {
  // Stopped 4 s into it by the audio clock: what was played last had not been heard yet, so the
  // take holds less.
  const [take] = await recordTakes(t, 'pipe', { firstSeconds: 4, feed: (s) => TONE_LEVEL * Math.sin(2 * Math.PI * TONE_HZ * s) });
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

const floats = (b64) => {
  const bytes = Buffer.from(b64, 'base64');
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
};

test('the metronome recorded through a loop-back lands on the beat, in a straight take and in a punch-in', { timeout: 300000 }, async (t) => {
  const taken = await recordTakes(t, 'loopback', { firstSeconds: 4.5, punchIn: [4, 10] });
  assert.equal(taken.length, 2);
  for (const [name, take] of [['straight', taken[0]], ['punch-in', taken[1]]]) {
    const captured = floats(take.captured);
    assert.ok(restoreCapture([[captured, captured]]), `${name}: the capture carries its stamps`);
    const clicks = clicksOffBeat(take, BEAT_S);
    assert.ok(clicks.length >= 3, `${name}: the metronome is heard: ${clicks.length} clicks`);
    const ms = clicks.map((c) => (c * 1000).toFixed(1)).join(', ');
    assert.ok(clicks.every((c) => Math.abs(c) <= PLACED_WITHIN_S), `${name}: the clicks land off the beat by ${ms} ms`);
  }
});
