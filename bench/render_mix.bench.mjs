// renderMix of a long 40-track arrangement in headless Chromium, against real time and against
// the same nodes built directly in one OfflineAudioContext, with the renderer's peak memory.
// Run after ./scripts/build: node bench/render_mix.bench.mjs [minutes, default 60]
import { execFileSync } from 'node:child_process';
import { startPageSession } from '../tests/e2e/support/browser.js';

const MINUTES = Number(process.argv[2] ?? 60);
const session = await startPageSession();
const page = await session.browser.newPage();
await page.goto(`${session.url}blank.html`);

// The largest resident size of any renderer process, sampled while a step runs.
function rendererPeak() {
  let peak = 0;
  const sample = () => {
    const lines = execFileSync('ps', ['-eo', 'rss=,args='], { encoding: 'utf8' }).split('\n');
    for (const line of lines) if (line.includes('--type=renderer')) peak = Math.max(peak, Number(line.trim().split(/\s+/)[0]) * 1024);
  };
  const timer = setInterval(sample, 250);
  return () => {
    clearInterval(timer);
    sample();
    return peak;
  };
}

await page.evaluate(async (minutes) => {
  const { state, editor } = await import('/app/arrange/model.js');
  const { defaultFx } = await import('/app/audio/fx-record.js');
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
  window.endBeat = minutes * 60 * 2;
  window.clipCount = clips.length;
}, MINUTES);

async function timed(name, script) {
  const peak = rendererPeak();
  const result = await page.evaluate(script);
  return { name, ...result, peak: peak() };
}

// Ours: the export's renderMix.
const ours = await timed('renderMix', async () => {
  const { renderMix } = await import('/app/export/render-mix.js');
  const start = performance.now();
  const buffer = await renderMix(44100, 0, window.endBeat);
  return { seconds: (performance.now() - start) / 1000, audio: buffer.duration };
});

// The plain graph: the same master chain; for every track the chain renderMix builds (input,
// filters, shelves, fader, automation gain, panner), and a source and a gain per clip, started
// at its time, all made directly in one context.
const plain = await timed('plain graph', async () => {
  const { state, editor } = await import('/app/arrange/model.js');
  const { buildMaster } = await import('/app/audio/master-chain.js');
  const RATE = 44100;
  const start = performance.now();
  const ctx = new OfflineAudioContext(2, Math.ceil((window.endBeat / 2) * RATE) + 1, RATE);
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
});

const clips = await page.evaluate(() => window.clipCount);
console.log(`${MINUTES} min, 40 tracks, ${clips} clips, 44.1 kHz stereo, headless Chromium`);
console.log('| render | time (s) | × real time | renderer peak RSS (MB) |');
console.log('|---|---|---|---|');
for (const r of [ours, plain]) {
  console.log(`| ${r.name} | ${r.seconds.toFixed(1)} | ${(r.audio / r.seconds).toFixed(1)} | ${(r.peak / 2 ** 20).toFixed(0)} |`);
}
await session.close();
