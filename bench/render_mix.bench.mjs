// renderMix of a long 40-track arrangement: 40 tracks with default effects, 30-second clips back to
// back on every track (20 songs of sines and noise, not beat-matched), five pan positions, master
// volume and limiter on, 44.1 kHz, for the minutes given (60 unless given), in headless Chromium
// and in the program's own web view (WebKitGTK under Xvfb): time, multiple of real time, and peak
// memory, the largest resident size among the engine's processes (the browser and its children, or
// the program and its web processes), sampled every 250 ms. A one-hour stereo result alone is
// 1.27 GB of samples.
// renderMix uses the playback builders (buildMaster, buildTrackNodes) and scheduleOffline, which
// plans every clip at once and makes its nodes a few seconds before it sounds, at the render's
// suspensions every 4 s, taking them out of the graph once played; a range longer than two
// minutes renders in windows of two minutes, each split over as many offline contexts as the
// memory rule allows.
// --plain adds the plain graph: the same master chain and, per track, the chain of nodes the live
// graph has (input, both DJ filters, both shelves, fader, automation gain, panner) and per clip a
// source and a gain, all made directly in one OfflineAudioContext before it renders. Its time grows
// faster than its length (both engines spend time on every node at every block, started or not), so
// it is meant for short renders.
//   ./scripts/with-display node bench/render_mix.bench.mjs [minutes, default 60] [--plain]   (after ./scripts/build)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startPageSession } from '../tests/e2e/support/browser.js';
import { launchProgram, pageModuleScript } from '../tests/app/support/program.js';

const MINUTES = Number(process.argv[2] ?? 60);
const PLAIN = process.argv.includes('--plain');

// In the page: 40 tracks of 30-second clips back to back (20 songs of sines and noise, not
// beat-matched), default effects, five pan positions, master volume and limiter on.
async function setupLongMix(minutes) {
  const { state, editor } = await import('/app/arrange/model.js');
  const { defaultFx } = await import('/app/arrange/fx-record.js');
  const RATE = 44100;
  const SONG_S = 30;
  const songs = Array.from({ length: 20 }, (_, k) => {
    const buffer = new AudioBuffer({ numberOfChannels: 2, length: SONG_S * RATE, sampleRate: RATE });
    for (let c = 0; c < 2; c++) {
      const data = buffer.getChannelData(c);
      for (let i = 0; i < data.length; i++) data[i] = 0.02 * Math.sin((2 * Math.PI * (110 + 20 * k) * i) / RATE) + 0.005 * (Math.random() - 0.5);
    }
    const id = `song${k}.wav`;
    editor.sources.set(id, { id, name: id, path: id, folder: null, buffer, duration: SONG_S, bpm: 120, beatmatch: false,
      firstBeat: 0, analyzed: true, stretches: new Map(), stretchPending: new Set() });
    return id;
  });
  const tracks = Array.from({ length: 40 }, (_, t) => ({ id: `t${t}`, name: `T${t}`, color: '#4fb3ff', height: 104,
    volume: 0.8, pan: ((t % 5) - 2) / 4, mute: false, solo: false, fx: defaultFx() }));
  const clips = [];
  const perTrack = Math.ceil((minutes * 60) / SONG_S);
  for (const [t, track] of tracks.entries()) {
    for (let i = 0; i < perTrack; i++) {
      clips.push({ id: `c${t}_${i}`, trackId: track.id, sourceId: songs[(t + i) % songs.length], startBeat: i * SONG_S * 2,
        offset: 0, length: SONG_S, gain: 1, pitch: 0, reverse: false });
    }
  }
  Object.assign(state, { bpm: 120, beatsPerBar: 4, tracks, clips, tempos: [], markers: [], regions: [], master: { volume: 1, limiter: true } });
  return { endBeat: minutes * 60 * 2, clips: clips.length };
}

// The export's renderMix (the playback builders, clips made as the render reaches them).
async function timeRenderMix(endBeat) {
  const { renderMix } = await import('/app/export/render-mix.js');
  const start = performance.now();
  const buffer = await renderMix(44100, 0, endBeat);
  return { seconds: (performance.now() - start) / 1000, audio: buffer.duration };
}

// The plain graph: the same master chain; per track an input, the four filters of the live
// graph, fader, automation gain and panner; per clip a source and a gain started at its time, all
// made before the render starts.
async function timePlainGraph(endBeat) {
  const { state, editor } = await import('/app/arrange/model.js');
  const { buildMaster, prepareMaster } = await import('/app/audio/master-chain.js');
  const RATE = 44100;
  const start = performance.now();
  const ctx = new OfflineAudioContext(2, Math.ceil((endBeat / 2) * RATE) + 1, RATE);
  await prepareMaster(ctx);
  const master = buildMaster(ctx, ctx.destination).input;
  const inputs = new Map();
  for (const track of state.tracks) {
    const chain = [ctx.createGain(), ctx.createBiquadFilter(), ctx.createBiquadFilter(), ctx.createBiquadFilter(),
      ctx.createBiquadFilter(), ctx.createGain(), ctx.createGain(), ctx.createStereoPanner(), master];
    chain[1].type = 'highpass';
    chain[1].frequency.value = 10;
    chain[2].type = 'lowpass';
    chain[2].frequency.value = RATE / 2;
    chain[3].type = 'lowshelf';
    chain[4].type = 'highshelf';
    chain[5].gain.value = track.volume;
    chain[7].pan.value = track.pan;
    for (let i = 0; i + 1 < chain.length; i++) chain[i].connect(chain[i + 1]);
    inputs.set(track.id, chain[0]);
  }
  for (const clip of state.clips) {
    const node = ctx.createBufferSource();
    node.buffer = editor.sources.get(clip.sourceId).buffer;
    const gain = ctx.createGain();
    gain.gain.value = clip.gain;
    node.connect(gain);
    gain.connect(inputs.get(clip.trackId));
    node.start(clip.startBeat / 2, clip.offset, clip.length);
  }
  const buffer = await ctx.startRendering();
  return { seconds: (performance.now() - start) / 1000, audio: buffer.duration };
}

const source = [setupLongMix, timeRenderMix, timePlainGraph].map((f) => `const ${f.name} = ${f};`).join('\n');
const steps = PLAIN ? ['timeRenderMix', 'timePlainGraph'] : ['timeRenderMix'];

// The largest resident size of any process descended from `root`, sampled while a step runs.
function peakBelow(root) {
  let peak = 0;
  const sample = () => {
    const rows = execFileSync('ps', ['-eo', 'pid=,ppid=,rss='], { encoding: 'utf8' }).trim().split('\n').map((l) => l.trim().split(/\s+/).map(Number));
    const family = new Set([root]);
    for (let grew = true; grew;) {
      grew = false;
      for (const [pid, ppid] of rows) if (family.has(ppid) && !family.has(pid)) grew = family.add(pid);
    }
    for (const [pid, , rss] of rows) if (family.has(pid)) peak = Math.max(peak, rss * 1024);
  };
  const timer = setInterval(sample, 250);
  return () => {
    clearInterval(timer);
    sample();
    return peak;
  };
}

const MARKER = `--sonavell-render-bench=${process.pid}`;

async function inChromium() {
  const session = await startPageSession({ browserArgs: [MARKER] });
  try {
    const browserPid = Number(execFileSync('pgrep', ['-o', '-f', MARKER.slice(2)], { encoding: 'utf8' }).trim());
    const page = await session.browser.newPage();
    await page.goto(`${session.url}blank.html`);
    await page.addScriptTag({ content: `${source}\nObject.assign(window, { setupLongMix, timeRenderMix, timePlainGraph });` });
    const { endBeat, clips } = await page.evaluate((m) => window.setupLongMix(m), MINUTES);
    const results = [];
    for (const step of steps) {
      const peak = peakBelow(browserPid);
      const r = await page.evaluate(([s, b]) => window[s](b), [step, endBeat]);
      results.push({ step, ...r, peak: peak() });
    }
    return { clips, results };
  } finally {
    await session.close();
  }
}

async function inWebKit() {
  const home = mkdtempSync(join(tmpdir(), 'sonavell-render-bench-'));
  const run = launchProgram(home, [], pageModuleScript(`${source}
try {
  const { endBeat, clips } = await setupLongMix(${MINUTES});
  report({ ready: clips });
  for (const step of ${JSON.stringify(steps)}) {
    await new Promise((resolve) => setTimeout(resolve, 500));
    report({ step: { step, ...(await ({ timeRenderMix, timePlainGraph })[step](endBeat)) } });
  }
} catch (error) { report({ ready: null, failure: String(error) }); }`));
  try {
    const { ready: clips, failure } = await run.next('ready', 120000);
    if (clips == null) throw new Error(failure);
    const results = [];
    for (let i = 0; i < steps.length; i++) {
      const peak = peakBelow(run.child.pid);
      const { step } = await run.next('step', 3600000);
      results.push({ ...step, peak: peak() });
    }
    return { clips, results };
  } finally {
    run.child.kill('SIGKILL');
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

console.log(`${MINUTES} min, 40 tracks, 44.1 kHz stereo`);
console.log('| engine | clips | render | time (s) | × real time | peak RSS (MB) |');
console.log('|---|---|---|---|---|---|');
for (const [engine, measure] of [['Chromium', inChromium], ['WebKitGTK', inWebKit]]) {
  const { clips, results } = await measure();
  for (const r of results) {
    const name = r.step === 'timeRenderMix' ? 'renderMix' : 'plain graph';
    console.log(`| ${engine} | ${clips} | ${name} | ${r.seconds.toFixed(1)} | ${(r.audio / r.seconds).toFixed(1)} | ${(r.peak / 2 ** 20).toFixed(0)} |`);
  }
}
