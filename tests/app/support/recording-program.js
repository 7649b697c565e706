// Voice-over takes in the desktop program, from a sound server the test starts: the first take
// starts on a real click of Rec, on the first Play of the program. What each take became is
// answered: its WAV, where it starts, its clips, the message shown, and what the web view drew
// and computed while it ran.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchProgram, testHome, pageModuleScript } from './program.js';
import { clickAt, visibleWindow } from './windows.js';
import { startSoundServer } from './sound-server.js';

export const RATE = 44100;
// 120 BPM
export const BEAT_S = 0.5;
// The metronome's clicks peak at 0.19 or more.
const CLICK_LEVEL = 0.12;
const QUIET_S = 0.25;

// Page code that sets up a probe for takes: `m` holds the page's modules, `ctx` the live audio
// context, `until(ready, ms)` waits for a condition, `b64(samples)` packs floats for a report,
// and `take(stopWhen, { drawn, keepCapture })` follows the take that is starting: it records
// until `stopWhen(rec)` holds and stops it, or with no `stopWhen` until it ends by itself, and
// answers what became of it. Its report holds `drawn` when `drawn` is set: the live take's header
// and tall bars as the web view drew them just before the stop; and the left channel as it was
// captured when `keepCapture` is set.
export const takePageCode = `
  await import('/app/main.js');
  const load = async (...paths) => Object.assign({}, ...(await Promise.all(paths.map((path) => import(path)))));
  const m = await load('/app/arrange/model.js', '/app/audio/playback.js', '/app/audio/take-state.js', '/app/audio/recording.js',
    '/app/audio/mic-input.js', '/app/arrange/tempo-map.js', '/app/export/render-mix.js', '/app/audio/transport.js',
    '/app/arrange/edit.js', '/app/arrange/fx-record.js', '/app/ui/geometry.js', '/app/ui/viewport.js', '/app/ui/view.js',
    '/app/timeline/frame.js', '/app/audio/stall-watch.js');
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (ready, ms) => { for (let w = 0; !ready() && w < ms; w += 20) await sleep(20); return ready(); };
  // The import can come back before the entry module has run: the editor has started once its
  // frame loop draws.
  m.redraw();
  await until(() => !m.view.dirty, 60000);
  const ctx = m.audio();
  const toast = () => document.getElementById('toast').textContent;
  const b64 = (samples) => {
    let text = '';
    const bytes = new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength);
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
    return btoa(text);
  };
  // The live take's header bar (its first column) and the columns of the waveform's tall bars,
  // as beats of the timeline, drawn from the start at 2.5 ms a pixel.
  const liveDrawing = (rec) => {
    Object.assign(m.view, { pxPerBeat: 200, scrollX: 0 });
    m.drawView();
    const canvas = m.timelineCanvas();
    const scale = canvas.width / canvas.clientWidth;
    const top = m.rowY(m.trackIndex(rec.track.id)) + 3;
    const mid = top + m.CLIP_HEAD + (m.trackH(m.trackIndex(rec.track.id)) - 7 - m.CLIP_HEAD) / 2;
    const row = (y, rgb) => {
      const px = canvas.getContext('2d').getImageData(0, Math.floor(y * scale), canvas.width, 1).data;
      return Array.from({ length: canvas.width }, (_, x) => x).filter((x) => rgb.every((v, c) => px[4 * x + c] === v));
    };
    const header = row(top + 1.5, [224, 52, 74]);
    const tall = row(mid - 3, [255, 138, 154]);
    return { header: header.length ? m.xToBeat(header[0] / scale) : null, tall: tall.map((x) => m.xToBeat(x / scale)) };
  };
  const take = async (stopWhen, { drawn: draw = false, keepCapture = false } = {}) => {
    const shadows = new Set();
    const watch = setInterval(() => shadows.add(getComputedStyle(document.getElementById('btnRec')).boxShadow), 20);
    if (!(await until(() => m.takes.rec?.t0 != null, 30000))) throw new Error('no take ran');
    const rec = m.takes.rec;
    // the blocks as captured, the last ones still to come
    const chunks = rec.chunks;
    const before = m.state.clips.length;
    let drawn = null;
    if (stopWhen) {
      await until(() => stopWhen(rec), 60000);
      if (draw) drawn = liveDrawing(rec);
      m.toggleRecording();
    }
    await until(() => m.takes.rec !== rec && !m.takes.savingTake
      && (m.state.clips.length > before || /too short|No sound came in|was silent/.test(toast())), 60000);
    clearInterval(watch);
    const clip = m.state.clips.length > before ? m.state.clips.at(-1) : null;
    const clips = m.state.clips.filter((c) => clip && c.sourceId === clip.sourceId).map((c) => ({ track: m.state.tracks.find((t) => t.id === c.trackId)?.name,
      startBeat: c.startBeat, offset: c.offset, length: c.length }));
    const kept = keepCapture ? chunks : [];
    const left = new Float32Array(kept.reduce((n, [L]) => n + L.length, 0));
    let at = 0;
    for (const [L] of kept) { left.set(L, at); at += L.length; }
    return { captured: b64(left), path: m.editor.sources.get(clip?.sourceId)?.serverPath ?? null,
      startSec: rec.saving ? m.beatToSec(rec.saving.startBeat) : null, clips, drawn, toast: toast(), shadows: [...shadows] };
  };
`;

// The probe of `recordTakes`: `setup` prepares the arrangement before Rec is clicked; `stopWhen`
// is a condition on the running take `rec` that stops the first take (null: it ends by itself);
// with `punchIn` [start, end] (beats), a second take punches in there; `after` answers what else
// the test needs once the takes are placed.
const takeProbe = ({ setup, stopWhen, punchIn, after, drawn, keepCapture }) => pageModuleScript(`
try {
${takePageCode}
  ${setup}
  const r = document.getElementById('btnRec').getBoundingClientRect();
  report({ ready: { rec: [r.x + r.width / 2, r.y + r.height / 2] } });
  const options = { drawn: ${drawn}, keepCapture: ${keepCapture} };
  const done = [await take(${stopWhen ? `(rec) => ${stopWhen}` : 'null'}, options)];
  const punchIn = ${JSON.stringify(punchIn)};
  if (punchIn) {
    [m.editor.loop.start, m.editor.loop.end] = punchIn;
    m.mic.recOpts = { ...m.mic.recOpts, punch: true };
    m.startRecording();
    done.push(await take(null, options));
  }
  const extra = await (async () => { ${after} })();
  report({ takes: done, extra: extra ?? null });
} catch (error) {
  report({ ready: null, takes: null, failure: String(error) + ' ' + error?.stack });
}`);

// A WAV of 24-bit samples: its format and left channel.
export function readWav(path) {
  const bytes = readFileSync(path);
  const channels = bytes.readUInt16LE(22);
  const data = bytes.indexOf('data', 36) + 8;
  const frames = Math.floor((bytes.length - data) / (3 * channels));
  const left = new Float32Array(frames);
  for (let i = 0; i < frames; i++) left[i] = bytes.readIntLE(data + 3 * channels * i, 3) / 8388608;
  return { rate: bytes.readUInt32LE(24), bits: bytes.readUInt16LE(34), channels, left };
}

export const floats = (b64) => {
  const bytes = Buffer.from(b64, 'base64');
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
};

// The program with a sound server whose default input is `microphone` ('pipe' of `micChannels`
// channels fed with `feed(t)`, `ahead` of real time when asked, or 'loopback'); answers its takes
// and the probe's `extra`. Every kept take is saved in the recordings folder.
export async function recordTakes(t, microphone, { micChannels = 1, feed = null, ahead = false, setup = '', stopWhen = null, punchIn = null, after = '',
  drawn = false, keepCapture = false }) {
  const home = testHome(t, 'sonavell-rec-');
  const sound = await startSoundServer(t, home, RATE, { microphone, micChannels });
  if (feed) sound.feedMicrophone(feed, { ahead });
  const run = launchProgram(home, [], takeProbe({ setup, stopWhen, punchIn, after, drawn, keepCapture }), sound.clientEnv);
  t.after(() => run.child.kill('SIGKILL'));
  const { ready, failure } = await run.next('ready');
  assert.ok(ready, failure);
  const window = visibleWindow('Sonavell');
  assert.ok(window, 'the main window shows');
  clickAt(window, ready.rec);
  const answer = await run.next('takes');
  assert.ok(answer.takes, answer.failure);
  for (const take of answer.takes) {
    assert.ok(take.toast.includes(' — saved in your Music folder'), take.toast);
    assert.ok(take.path.startsWith(join(home, 'Music', 'Corvessa Stems', 'Recordings') + '/'), take.path);
  }
  return answer;
}

// Where the clicks begin in `left` from frame `from` to `to`, as seconds after `from`: the first
// loud sample after a quarter of a second below that level (so none in the file's first quarter
// of a second, where a click may be cut). The sink's monitor, remapped, repeats some of what was
// played a little later; those repeats fall inside the quiet stretch and are left out. The
// live take's drawing is read the same way (`drawnClicks`).
export function clickTimes(left, rate, from = 0, to = left.length) {
  const times = [];
  const quietFrames = QUIET_S * rate;
  let quiet = 0;
  for (let i = Math.max(0, from - quietFrames - 1); i < to; i++) {
    if (Math.abs(left[i]) > CLICK_LEVEL) {
      if (quiet > quietFrames && i >= from) times.push((i - from) / rate);
      quiet = 0;
    } else quiet++;
  }
  return times;
}

// Where the clicks begin in the live take's drawing, as seconds: the first tall bar a quarter of
// a second after the one before, or after the take's start.
export function drawnClicks({ header, tall }) {
  const times = [];
  let last = header * BEAT_S;
  for (const beat of tall) {
    if (beat * BEAT_S - last > QUIET_S) times.push(beat * BEAT_S);
    last = beat * BEAT_S;
  }
  return times;
}

// 14 s of a 220 Hz tone at BED_LEVEL on track t1 from beat 0 at 120 BPM, the loop region over
// bars 3 to 5 and the track focused, as page code for a probe that has `m` and `ctx`.
export const BED_LEVEL = 0.5;
export const bedArrangement = `
  const bedBuffer = ctx.createBuffer(2, 14 * ctx.sampleRate, ctx.sampleRate);
  for (let c = 0; c < 2; c++) bedBuffer.getChannelData(c).forEach((_, i, data) => (data[i] = ${BED_LEVEL} * Math.sin(2 * Math.PI * 220 * i / ctx.sampleRate)));
  m.editor.sources.set('bed', { id: 'bed', name: 'bed.wav', buffer: bedBuffer, duration: 14, bpm: 120, beatmatch: false, firstBeat: 0,
    stretches: new Map(), stretchPending: new Set() });
  Object.assign(m.state, { bpm: 120, tempos: [], master: { volume: 1, limiter: false },
    tracks: [{ id: 't1', name: 'Bed', color: '#4fb3ff', volume: 1, pan: 0, mute: false, solo: false, fx: m.defaultFx() }],
    clips: [{ id: 'c1', trackId: 't1', sourceId: 'bed', startBeat: 0, offset: 0, length: 14, gain: 1, pitch: 0, reverse: false }] });
  m.afterEdit();
  Object.assign(m.editor.loop, { on: false, start: 8, end: 20 });
  m.editor.focusTrackId = 't1';
`;

// How quiet the mix may be over a window of the bed, as a share of its level; the window is
// longer than a period and shorter than any hole worth the name.
const HOLE_LEVEL = 0.1;
const WINDOW_S = 0.005;

// The beats where `mix`, rendered from beat `fromBeat` on at 120 BPM, falls silent between its
// seconds `from` and `to`.
export function quietBeats(mix, rate, fromBeat, from, to) {
  const window = Math.round(WINDOW_S * rate);
  const quiet = [];
  for (let at = Math.round(from * rate); at + window < to * rate; at += window) {
    const peak = mix.subarray(at, at + window).reduce((p, v) => Math.max(p, Math.abs(v)), 0);
    if (peak < HOLE_LEVEL * BED_LEVEL) quiet.push(+(fromBeat + at / rate / BEAT_S).toFixed(3));
  }
  return quiet;
}

// The loop passes of a take (its clips on the "Take N" tracks, in order) with the clicks each
// holds, off their beats.
export function passClicks(take, passSeconds) {
  const wav = readWav(take.path);
  const passes = take.clips.filter((c) => c.track.startsWith('Take ')).sort((a, b) => a.offset - b.offset);
  return passes.map((pass) => {
    const from = Math.round(pass.offset * wav.rate);
    return { ...pass, clicks: offBeat(clickTimes(wav.left, wav.rate, from, from + passSeconds * wav.rate)) };
  });
}

// The share of a capture's 128-frame blocks whose samples carry a frame number in their lowest
// mantissa bits: 32-frame words that count up by one.
export function stampedShare(left) {
  const bits = new Uint32Array(left.buffer, left.byteOffset, left.length);
  const word = (at) => {
    let w = 0;
    for (let j = 31; j >= 0; j--) w = w * 2 + (bits[at + j] & 1);
    return w;
  };
  const stamped = (from) => Array.from({ length: 32 }, (_, lead) => from + lead)
    .some((at) => word(at + 32) === word(at) + 1 && word(at + 64) === word(at) + 2);
  let blocks = 0;
  let found = 0;
  for (let from = 0; from + 128 <= left.length; from += 128, blocks++) if (stamped(from)) found++;
  return blocks ? found / blocks : 0;
}

// How far each time lies off the nearest beat.
export const offBeat = (times) => times.map((t) => t - Math.round(t / BEAT_S) * BEAT_S);
