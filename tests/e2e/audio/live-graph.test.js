// The live graph against the graph of every track on its own, on offline renders that stand in
// for the live context (the page's live builders take any context the transport plays on): reverbs
// shared per size sound as the tracks' own did, a track panned while playing gets its size's
// crossed reverb, and automation lines laid a few seconds ahead follow a long line after a seek
// and through a loop as lines laid whole do.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openBlankPage, startPageSession } from '../support/browser.js';
import { clip, reverb, setUp, SHARED, track } from '../support/split-render.js';

let session, page;
before(async () => {
  session = await startPageSession();
  ({ page } = await openBlankPage(session));
});
after(() => session?.close());

const RATE = 8000;

// Renders beats a to b from time 0 for `seconds`, straight out of the master volume. `live`: on
// the live builders, the range (or the loop) scheduled by the transport, its passes and lines laid
// at suspensions every 0.1 s as its timers would; else the range or every loop pass laid whole at
// the start, on the live graph (`liveGraph`) or the graph of every track on its own. `changes`
// maps a time to a change of the arrangement applied there, then glided to.
function render(options) {
  return page.evaluate(async ({ rate, seconds, a, b, loop, live, liveGraph, changes = {} }) => {
    const { state, editor } = await import('/app/arrange/model.js');
    const { playback } = await import('/app/audio/playback.js');
    const { buildMaster } = await import('/app/audio/master-chain.js');
    const { buildTrackNodes } = await import('/app/audio/track-graph.js');
    const { loopTick, startLoop } = await import('/app/audio/transport.js');
    const { topUpAutomation, stopAutomation } = await import('/app/audio/automation-feed.js');
    const { planRange, rangeClock, scheduleRange, startClip } = await import('/app/audio/scheduler.js');
    const { scheduleAutomation } = await import('/app/audio/automation.js');
    const { applyTrackGains } = await import('/app/audio/live-mix.js');
    const ctx = new OfflineAudioContext(2, Math.round(seconds * rate), rate);
    Object.assign(editor, { stretchMode: 'pitch', metronomeOn: false, playing: true });
    Object.assign(editor.loop, loop ?? { on: false });
    const kept = state.tracks.map((t) => ({ ...t }));
    playback.actx = live || liveGraph ? ctx : null;
    try {
      const nodes = buildTrackNodes(ctx, buildMaster(ctx, ctx.destination, { volume: 1, limiter: false }).input);
      Object.assign(playback, { trackNodes: nodes, playNodes: [], segs: [] });
      if (live && loop) startLoop(ctx, a, 0);
      else if (live) scheduleRange(ctx, nodes, a, b, 0, playback.playNodes);
      else {
        const passes = [[a, b, 0]];
        for (let t = rangeClock(a, 0)(b); loop && t < seconds; t = rangeClock(loop.start, t)(loop.end)) passes.push([loop.start, loop.end, t]);
        for (const [from, to, when] of passes) {
          for (const plan of planRange(nodes, from, to)) startClip(ctx, plan, [], when);
          scheduleAutomation(nodes, from, to, rangeClock(from, when));
        }
      }
      clearInterval(playback.loopTimer);
      const steps = new Set(Object.keys(changes).map(Number));
      if (live) for (let t = 0.1; t < seconds - 0.05; t += 0.1) steps.add(Math.round(t * 10) / 10);
      for (const t of steps) {
        ctx.suspend(Math.round((t * rate) / 128) * (128 / rate)).then(() => {
          if (changes[t]) {
            for (const [id, fields] of Object.entries(changes[t])) Object.assign(state.tracks.find((x) => x.id === id), fields);
            applyTrackGains();
          }
          if (live) {
            loopTick();
            topUpAutomation();
          }
          ctx.resume();
        });
      }
      const out = await ctx.startRendering();
      return [0, 1].map((c) => Array.from(out.getChannelData(c)));
    } finally {
      stopAutomation();
      clearInterval(playback.loopTimer);
      Object.assign(playback, { actx: null, trackNodes: new Map(), playNodes: [], segs: [] });
      editor.playing = false;
      state.tracks.forEach((t, i) => Object.assign(t, kept[i]));
    }
  }, { rate: RATE, ...options });
}

// The largest difference between two renders from `from` seconds on, and the peak of the first.
function compare(x, y, from = 0) {
  let diff = 0;
  let peak = 0;
  for (let c = 0; c < 2; c++) {
    for (let i = Math.round(from * RATE); i < x[c].length; i++) {
      diff = Math.max(diff, Math.abs(x[c][i] - y[c][i]));
      peak = Math.max(peak, Math.abs(x[c][i]));
    }
  }
  return { diff, peak };
}

// Summed in another order, convolved in other blocks: a few float steps of the peak (measured up
// to 2); a lost or misplaced path differs by 1e-2 or more.
const within = ({ diff, peak }, what) => assert.ok(diff <= 16 * peak * 2 ** -23, `${what}: ${diff} of a peak of ${peak}`);

describe('shared reverbs', () => {
  test('sound as the tracks\' own: three sizes, panned, mono and stereo, beside tracks whose lines keep their own', async () => {
    await page.evaluate(setUp, { ...SHARED, rate: RATE });
    const range = { a: 0, b: 16, seconds: 10.5 };
    const own = await render(range);
    const shared = await render({ ...range, live: true });
    const r = compare(shared, own);
    assert.ok(r.peak > 0.3, `loud enough to matter: ${r.peak}`);
    within(r, 'the live graph');
  });

  test('a track panned while playing gets its size\'s crossed reverb: once the tail before is gone it sounds as panned from the start', async () => {
    const tracks = [track('centre', { fx: reverb(0.5, 0.6) }), track('moved', { fx: reverb(0.5, 0.6) })];
    await page.evaluate(setUp, { tracks, clips: [clip('c1', 'centre', 'low', 0, 8), clip('c2', 'moved', 'noise', 0, 8)], rate: RATE });
    const range = { a: 0, b: 8, seconds: 4 };
    const moved = await render({ ...range, live: true, changes: { 1: { moved: { pan: 1 } } } });
    await page.evaluate(() => import('/app/arrange/model.js').then(({ state }) => { state.tracks[1].pan = 1; }));
    const panned = await render(range);
    // the reverb's 0.512 s of what came before, and the glides' settling
    const r = compare(moved, panned, 1.8);
    assert.ok(r.peak > 0.1, `loud enough to matter: ${r.peak}`);
    within(r, 'after the pan');
  });
});

describe('lines laid ahead of the clock', () => {
  // A 1 kHz sine under a filter line, and a low sine under a volume line, over 400 beats, with a
  // tempo change inside them.
  before(async () => {
    const tracks = [
      track('filter', { env: { filter: [{ beat: 0, v: -1 }, { beat: 150.3, v: 0.6 }, { beat: 261, v: -0.7 }, { beat: 400, v: 0.2 }] } }),
      track('volume', { pan: 0.4, env: { volume: [{ beat: 10, v: 0.1 }, { beat: 244, v: 1.4 }, { beat: 400, v: 0.3 }] } }),
    ];
    await page.evaluate(async ({ tracks, rate }) => {
      const { state, editor } = await import('/app/arrange/model.js');
      const seconds = 220;
      const source = (id, hz) => {
        const buffer = new AudioBuffer({ numberOfChannels: 1, length: seconds * rate, sampleRate: rate });
        buffer.getChannelData(0).forEach((_, i, data) => { data[i] = 0.4 * Math.sin((2 * Math.PI * hz * i) / rate); });
        editor.sources.set(id, { id, name: id, buffer, duration: seconds, bpm: 120, beatmatch: false, firstBeat: 0,
          stretches: new Map(), stretchPending: new Set() });
      };
      source('high', 1000);
      source('low', 110);
      const clips = [['c1', 'filter', 'high'], ['c2', 'volume', 'low']].map(([id, trackId, sourceId]) =>
        ({ id, trackId, sourceId, startBeat: 0, offset: 0, length: 200, gain: 1, pitch: 0, reverse: false }));
      Object.assign(state, { bpm: 120, beatsPerBar: 4, tempos: [{ id: 'tc', beat: 230, bpm: 96 }], markers: [], tracks, clips });
    }, { tracks, rate: RATE });
  });

  for (const [what, options] of [
    ['after a seek to beat 250 of the lines', { a: 250, b: 400, seconds: 14 }],
    ['through a loop of beats 200-224, from beat 216', { a: 216, b: 224, loop: { on: true, start: 200, end: 224 }, seconds: 15 }],
  ]) {
    test(`follow them ${what} as lines laid whole do`, async () => {
      const whole = await render({ ...options, liveGraph: true });
      const ahead = await render({ ...options, live: true });
      const r = compare(ahead, whole);
      assert.ok(r.peak > 0.2, `loud enough to matter: ${r.peak}`);
      // the same events, so the same samples
      const firstOff = [0, 1].map((c) => ahead[c].findIndex((v, i) => v !== whole[c][i]) / RATE);
      assert.equal(r.diff, 0, `first apart at ${firstOff} s`);
    });
  }
});
