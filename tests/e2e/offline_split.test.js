// An offline render split over several contexts against the same render in one context with
// every track built into it: equal up to the order of float sums, through the master's limiter
// and straight out, with mute and solo.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageSession } from './support/browser.js';

let session, page;
before(async () => {
  session = await startPageSession();
  page = await session.browser.newPage();
  await page.goto(session.url + 'blank.html');
  await page.evaluate(setUp);
});
after(() => session?.close());

const RATE = 22050;
const TOLERANCE = 1e-5;

// Six tracks at 120 BPM, loud enough together for the limiter: a vocal preset, the DJ filter with
// a line and an echo, a reverb with a bass boost, a volume line, two plain clips (one starting
// before the range) and a track without clips.
async function setUp() {
  const { state, editor } = await import('/app/arrange/model.js');
  const { defaultFx } = await import('/app/audio/fx-record.js');
  const rate = 22050;
  let seed = 7;
  const noise = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648) * 2 - 1;
  const source = (id, seconds, fill) => {
    const buffer = new AudioBuffer({ numberOfChannels: 2, length: seconds * rate, sampleRate: rate });
    for (let c = 0; c < 2; c++) {
      const data = buffer.getChannelData(c);
      for (let i = 0; i < data.length; i++) data[i] = fill(i / rate, c);
    }
    editor.sources.set(id, { id, name: id, buffer, duration: seconds, bpm: 120, beatmatch: false, firstBeat: 0,
      stretches: new Map(), stretchPending: new Set() });
  };
  source('noise', 6, () => 0.4 * noise());
  source('low', 6, (t) => 0.5 * Math.sin(2 * Math.PI * 110 * t));
  source('high', 6, (t, c) => 0.4 * Math.sin(2 * Math.PI * (660 + 5 * c) * t));
  const fx = (fields) => ({ ...defaultFx(), ...fields });
  const track = (id, fields) => ({ id, name: id, volume: 1, pan: 0, mute: false, solo: false, fx: defaultFx(), ...fields });
  const tracks = [
    track('vocal', { pan: -0.5, volume: 0.9, fx: fx({ vocal: { preset: 'pop', amount: 0.7 } }) }),
    track('filter', { fx: fx({ filter: 0.3, echo: { on: true, time: 0.75, feedback: 0.4, mix: 0.35 } }),
      env: { filter: [{ beat: 0, v: -0.4 }, { beat: 6, v: 0.5 }] } }),
    track('reverb', { pan: 0.3, fx: fx({ eq: { bass: 3, treble: 0 }, reverb: { on: true, size: 1.5, mix: 0.4 } }) }),
    track('line', { env: { volume: [{ beat: 1, v: 0.2 }, { beat: 7, v: 1.3 }] } }),
    track('plain', { volume: 0.8 }),
    track('empty'),
  ];
  const clip = (id, trackId, sourceId, startBeat, length, offset = 0) => ({ id, trackId, sourceId, startBeat, offset, length, gain: 1, pitch: 0, reverse: false });
  Object.assign(state, { bpm: 120, beatsPerBar: 4, tempos: [], markers: [], tracks, master: { volume: 1.2, limiter: true },
    clips: [clip('c1', 'vocal', 'noise', 0, 4), clip('c2', 'filter', 'high', 1, 3), clip('c3', 'reverb', 'noise', 2, 2, 1),
      clip('c4', 'line', 'low', 0, 5), clip('c5', 'plain', 'low', 0, 1), clip('c6', 'plain', 'high', 5, 1)] });
}

// Beats a to b as the render in one context with every track built does it, and split over
// `contexts`; the largest difference and the split render's peak.
const compare = (options) => page.evaluate(async ({ rate, a, b, master, contexts, tracks }) => {
  const { state } = await import('/app/arrange/model.js');
  const { beatToSec } = await import('/app/arrange/tempo-map.js');
  const { fxTail } = await import('/app/audio/fx-record.js');
  const { buildMaster } = await import('/app/audio/master-chain.js');
  const { buildTrackNodes } = await import('/app/audio/track-graph.js');
  const { scheduleOffline } = await import('/app/audio/offline-schedule.js');
  const { renderTracks } = await import('/app/export/offline-render.js');
  const kept = state.tracks.map((t) => ({ ...t }));
  for (const t of state.tracks) Object.assign(t, tracks?.[t.id]);
  try {
    const frames = Math.ceil((beatToSec(b) - beatToSec(a) + fxTail()) * rate) + 1;
    const ctx = new OfflineAudioContext(2, frames, rate);
    scheduleOffline(ctx, buildTrackNodes(ctx, master ? buildMaster(ctx, ctx.destination).input : ctx.destination), a, b);
    const [one, split] = await Promise.all([ctx.startRendering(), renderTracks(rate, frames, a, b, { master, contexts })]);
    let diff = 0;
    let peak = 0;
    for (let c = 0; c < 2; c++) {
      const x = one.getChannelData(c);
      const y = split.getChannelData(c);
      for (let i = 0; i < x.length; i++) {
        diff = Math.max(diff, Math.abs(x[i] - y[i]));
        peak = Math.max(peak, Math.abs(y[i]));
      }
    }
    return { diff, peak, frames: [one.length, split.length], rates: [one.sampleRate, split.sampleRate] };
  } finally {
    state.tracks.forEach((t, i) => Object.assign(t, kept[i]));
  }
}, { rate: RATE, ...options });

const equalRenders = (r, what) => {
  assert.equal(r.frames[1], r.frames[0], `${what}: length`);
  assert.equal(r.rates[1], RATE, `${what}: rate`);
  assert.ok(r.diff < TOLERANCE, `${what}: largest difference ${r.diff}`);
};

describe('a render split over several contexts', () => {
  for (const [what, options] of [
    ['through the master chain, into its limiter', { a: 1, b: 9, master: true, contexts: 3 }],
    ['as many contexts as tracks', { a: 0, b: 8, master: true, contexts: 8 }],
    ['straight out, as a bounce renders', { a: 1, b: 9, master: false, contexts: 4 }],
  ]) {
    test(`equals the one-context render ${what}`, async () => {
      const r = await compare(options);
      assert.ok(r.peak > 0.9, `loud enough to matter: ${r.peak}`);
      equalRenders(r, what);
    });
  }

  test('keeps mute and solo: soloed tracks only, a muted solo silent', async () => {
    const tracks = { vocal: { solo: true }, reverb: { solo: true }, line: { solo: true, mute: true }, plain: { mute: true } };
    const r = await compare({ a: 0, b: 8, master: true, contexts: 4, tracks });
    assert.ok(r.peak > 0.1, `the soloed tracks sound: ${r.peak}`);
    equalRenders(r, 'solo and mute');
  });

  test('with every track silenced it renders silence', async () => {
    const tracks = Object.fromEntries(['vocal', 'filter', 'reverb', 'line', 'plain', 'empty'].map((id) => [id, { mute: true }]));
    const r = await compare({ a: 0, b: 8, master: true, contexts: 4, tracks });
    assert.equal(r.peak, 0);
    equalRenders(r, 'all muted');
  });
});
