// What the playback graph plays, measured on offline renders of small arrangements through the
// page's own builders: ramps at real edges, crossfaded joins, reversed and resampled clips,
// the limiter's ceiling, automation, the DJ filter, a vocal preset at amount 0, echo and reverb.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openBlankPage, startPageSession } from '../support/browser.js';
import { at, largestStep, peakOf, plainClip, plainTrack, renderArrangement, rmsOf } from '../support/render.js';

let session, page;
before(async () => {
  session = await startPageSession();
  ({ page } = await openBlankPage(session));
});
after(() => session?.close());

const close = (actual, expected, eps, what = '') => assert.ok(Math.abs(actual - expected) <= eps, `${what} ${actual} is not within ${eps} of ${expected}`);
const dc = (fields = {}) => ({ id: 's1', seconds: 4, fill: 'dc', level: 0.5, ...fields });
const render = (fixture, range) => renderArrangement(page, { tracks: [plainTrack()], ...fixture }, range);

describe('edges and joins', () => {
  test('a start inside a clip ramps up from silence over 3 ms at the start time', async () => {
    // beat 2 is one second into the clip
    const r = await render({ sources: [dc()], clips: [plainClip({ length: 4 })] }, { a: 2, b: 8, when: 0.1, seconds: 0.3 });
    assert.equal(peakOf(r.left, 0, Math.round(0.1 * r.rate)), 0, 'silent before the start');
    close(at(r, 0.1015), 0.25, 0.03, 'half way up the ramp');
    close(at(r, 0.2), 0.5, 1e-4, 'then the clip level');
    assert.ok(largestStep(r.left) < 0.5 / (0.003 * r.rate) + 0.01, `no jump: ${largestStep(r.left)}`);
  });

  test('a clip ending at the range end ramps to silence there', async () => {
    const r = await render({ sources: [dc()], clips: [plainClip({ length: 4 })] }, { a: 0, b: 4, when: 0, seconds: 2.3 });
    close(at(r, 1.99), 0.5, 1e-4);
    assert.ok(peakOf(r.left, Math.round(2.0005 * r.rate)) < 1e-6, 'silent after the range end');
    assert.ok(largestStep(r.left) < 0.5 / (0.003 * r.rate) + 0.01);
  });

  test('a clip shorter than 6 ms gets ramps of half its length', async () => {
    const r = await render({ sources: [dc()], clips: [plainClip({ startBeat: 1, length: 0.004 })] }, { a: 0, b: 4, seconds: 0.6 });
    const start = Math.round(0.5 * r.rate);
    const peak = peakOf(r.left);
    close(peak, 0.5, 0.04, 'the ramp reaches the clip level at its middle');
    close(r.left[start + Math.round(0.001 * r.rate)], 0.25, 0.04, 'a quarter of the way through: half level');
    assert.equal(peakOf(r.left, start + Math.round(0.0045 * r.rate)), 0, 'silent after its end');
  });

  test('a beat-matched clip across a tempo change plays as two sources with a continuous level through the join', async () => {
    const fixture = {
      sources: [dc({ beatmatch: true, bpm: 120, seconds: 8 })], stretchMode: 'resample',
      tempos: [{ id: 'tc', beat: 4, bpm: 150 }], clips: [plainClip({ length: 6 })],
    };
    const r = await render(fixture, { a: 0, b: 16, seconds: 4 });
    assert.equal(r.sources, 2);
    assert.deepEqual(r.playbackRates, [1, 1.25]);
    // the join is at 2 s; the level stays at the clip's through the 10 ms crossfade
    const from = Math.round(1.98 * r.rate);
    const to = Math.round(2.02 * r.rate);
    for (let i = from; i < to; i++) close(r.left[i], 0.5, 2e-3, `sample ${i}`);
  });
});

describe('what a piece reads', () => {
  test('a reversed clip plays its span backwards at its speed, without the pitch shift', async () => {
    const fixture = { sources: [{ id: 's1', seconds: 4, fill: 'ramp' }], clips: [plainClip({ offset: 1, length: 2, reverse: true, pitch: 12 })] };
    const r = await render(fixture, { a: 0, b: 8, seconds: 2 });
    // the source rises from 0 to 1 over 4 s: backwards from 3 s, at 1 s per second
    for (const t of [0.25, 1, 1.75]) close(at(r, t), (3 - t) / 4, 1e-3, `at ${t} s`);
    assert.deepEqual(r.playbackRates, [1]);
  });

  test('in the vinyl mode a beat-matched clip plays the decoded file at the piece rate', async () => {
    const fixture = { stretchMode: 'resample', sources: [{ id: 's1', seconds: 8, fill: 'ramp', bpm: 100, beatmatch: true, copy: 0.1 }],
      clips: [plainClip({ length: 3 })] };
    const r = await render(fixture, { a: 0, b: 16, seconds: 2 });
    assert.deepEqual(r.playbackRates, [1.2]);
    for (const t of [0.5, 1, 2 - 0.3]) close(at(r, t), (1.2 * t) / 8, 1e-3, `at ${t} s`);
  });

  test('keeping pitch, a piece with a stretched copy plays the copy at the pitch ratio', async () => {
    const fixture = { sources: [{ id: 's1', seconds: 8, fill: 'dc', level: 0.5, bpm: 100, beatmatch: true, copy: 0.2 }],
      clips: [plainClip({ length: 3 })] };
    const r = await render(fixture, { a: 0, b: 16, seconds: 2 });
    assert.deepEqual(r.playbackRates, [1]);
    close(at(r, 1), 0.2, 1e-4, 'the copy is heard');
  });

  test('a source without a stretched copy yet plays resampled at the right speed', async () => {
    const fixture = { sources: [{ id: 's1', seconds: 8, fill: 'ramp', bpm: 100, beatmatch: true }], clips: [plainClip({ length: 3 })] };
    const r = await render(fixture, { a: 0, b: 16, seconds: 1 });
    assert.deepEqual(r.playbackRates, [1.2]);
  });
});

describe('master channel', () => {
  const loud = { sources: [{ id: 's1', seconds: 2, fill: 'sine', level: 1.5, hz: 110 }], clips: [plainClip({ length: 2 })] };

  test('with the limiter on no sample exceeds ±0.98; with it off the master is unbounded', async () => {
    const on = await render({ ...loud, master: { volume: 1, limiter: true } }, { a: 0, b: 4, seconds: 1 });
    assert.ok(peakOf(on.left) <= 0.98 + 1e-6, `limited peak ${peakOf(on.left)}`);
    assert.ok(peakOf(on.left) > 0.9);
    const off = await render({ ...loud, master: { volume: 1, limiter: false } }, { a: 0, b: 4, seconds: 1 });
    close(peakOf(off.left), 1.5, 0.01);
    const quiet = await render({ ...loud, master: { volume: 0.25, limiter: false } }, { a: 0, b: 4, seconds: 1 });
    close(peakOf(quiet.left), 0.375, 0.005, 'the master volume');
  });

  test('the limiter leaves a mix that stays below its ceiling as it is', async () => {
    // 0.9 is above where a compressor in front of the ceiling would start to act
    const quiet = { sources: [{ id: 's1', seconds: 2, fill: 'sine', level: 0.9, hz: 110 }], clips: [plainClip({ length: 2 })] };
    const on = await render({ ...quiet, master: { volume: 1, limiter: true } }, { a: 0, b: 4, seconds: 1 });
    const off = await render({ ...quiet, master: { volume: 1, limiter: false } }, { a: 0, b: 4, seconds: 1 });
    const db = 20 * Math.log10(peakOf(on.left) / peakOf(off.left));
    assert.ok(Math.abs(db) < 0.01, `the limiter moved the peak by ${db.toFixed(3)} dB`);
  });

  test('an offline render has no meters and no metronome clicks, whatever the live settings', async () => {
    const r = await render({ metronomeOn: true, sources: [dc()], clips: [plainClip()] }, { a: 0, b: 8, seconds: 0.5 });
    assert.equal(r.meters, 0);
    assert.deepEqual(r.kinds, ['AudioBufferSourceNode']);
  });
});

describe('automation', () => {
  test('volume automation multiplies the fader: its top plays 3.5 dB above it, 0 silences the track', async () => {
    const fixture = (v) => ({ tracks: [plainTrack({ volume: 0.5, env: { volume: [{ beat: 0, v }] } })], sources: [dc()], clips: [plainClip()] });
    close(at(await render(fixture(1.5), { a: 0, b: 8, seconds: 1 }), 0.5), 0.375, 1e-4);
    assert.equal(peakOf((await render(fixture(0), { a: 0, b: 8, seconds: 1 })).left), 0);
  });

  test('a volume line ramps linearly between its points', async () => {
    const tracks = [plainTrack({ env: { volume: [{ beat: 0, v: 0 }, { beat: 2, v: 1 }] } })];
    const r = await render({ tracks, sources: [dc()], clips: [plainClip()] }, { a: 0, b: 4, seconds: 1.5 });
    for (const t of [0.25, 0.5, 0.75]) close(at(r, t), 0.5 * t, 2e-3, `at ${t} s`);
    close(at(r, 1.25), 0.5, 1e-4);
  });

  test('pan automation overrides the pan slider', async () => {
    const tracks = [plainTrack({ pan: 1, env: { pan: [{ beat: 0, v: -1 }] } })];
    const mono = { id: 's1', seconds: 2, fill: 'dc', level: 0.5 };
    const r = await render({ tracks, sources: [mono], clips: [plainClip()] }, { a: 0, b: 4, seconds: 0.5 });
    close(at(r, 0.25, 'left'), 1, 1e-3, 'both channels to the left');
    close(at(r, 0.25, 'right'), 0, 1e-4);
  });

  test('the DJ filter at its centre passes the sound untouched; a sweep up from fully closed opens step by step', async () => {
    const tone = { id: 's1', seconds: 4, fill: 'sine', level: 0.5, hz: 1000 };
    const centre = await render({ tracks: [plainTrack({ fx: { filter: 0 } })], sources: [tone], clips: [plainClip({ length: 4 })] },
      { a: 0, b: 8, seconds: 1 });
    const bare = await render({ sources: [tone], clips: [plainClip({ length: 4 })] }, { a: 0, b: 8, seconds: 1 });
    for (let i = 0; i < centre.left.length; i += 97) close(centre.left[i], bare.left[i], 1e-4, `sample ${i}`);
    const sweep = await render({ tracks: [plainTrack({ env: { filter: [{ beat: 0, v: -1 }, { beat: 8, v: 0 }] } })],
      sources: [tone], clips: [plainClip({ length: 4 })] }, { a: 0, b: 8, seconds: 4 });
    const levels = [0.25, 1, 2, 3.5].map((t) => rmsOf(sweep.left, Math.round(t * sweep.rate), Math.round((t + 0.1) * sweep.rate)));
    assert.ok(levels[0] < 0.001, `closed: ${levels[0]}`);
    for (let i = 1; i < levels.length; i++) assert.ok(levels[i] > levels[i - 1], `opening: ${levels}`);
    close(levels[3], 0.5 / Math.SQRT2, 0.02, 'nearly open');
  });
});

describe('effects', () => {
  const tone = { id: 's1', seconds: 2, fill: 'sine', level: 0.5, hz: 1000 };

  test('a vocal preset at amount 0 keeps its chain: 20 Hz high-pass, no gain, no compression, only the tanh curve', async () => {
    const fx = { vocal: { preset: 'pop', amount: 0 } };
    const r = await render({ tracks: [plainTrack({ fx })], sources: [tone], clips: [plainClip()] }, { a: 0, b: 4, seconds: 1 });
    close(peakOf(r.left, Math.round(0.3 * r.rate), Math.round(0.9 * r.rate)), Math.tanh(0.5), 0.01);
  });

  test('an echo repeats at its time, each repeat lowered by the feedback; a reverb rings on after the clip', async () => {
    const burst = { id: 's1', seconds: 2, fill: 'burst', burst: 0.05, level: 0.5, hz: 200 };
    const echo = { on: true, time: 0.5, feedback: 0.4, mix: 0.5 };
    const e = await render({ tracks: [plainTrack({ fx: { echo } })], sources: [burst], clips: [plainClip({ length: 2 })] },
      { a: 0, b: 4, seconds: 1.2 });
    const level = (t) => rmsOf(e.left, Math.round(t * e.rate), Math.round((t + 0.04) * e.rate));
    const dry = level(0.005);
    close(level(0.255) / dry, 0.5, 0.06, 'first repeat');
    close(level(0.505) / level(0.255), 0.4, 0.05, 'second repeat');
    assert.ok(level(0.15) < dry / 100, 'silent between repeats');

    const reverb = { on: true, size: 1, mix: 0.5 };
    const v = await render({ tracks: [plainTrack({ fx: { reverb } })], sources: [burst], clips: [plainClip({ length: 2 })] },
      { a: 0, b: 4, seconds: 1.5 });
    const tail = (t) => rmsOf(v.left, Math.round(t * v.rate), Math.round((t + 0.1) * v.rate));
    assert.ok(tail(0.2) > 1e-3 && tail(0.6) < tail(0.2) && tail(0.6) > 0, `rings and decays: ${tail(0.2)} ${tail(0.6)}`);
    assert.ok(tail(1.2) < 1e-6, 'gone after its size');
  });

  test('an echo at the most repeats dies away over its counted tail, near the corner of its tone filter too', async () => {
    // 1/16 at 120 BPM: repeats every 0.125 s, each 0.9 of the one before, so that a second of
    // them (eight) has 0.9^8 = 0.43 of the level of the second before
    const echo = { on: true, time: 0.25, feedback: 0.9, mix: 1 };
    const decay = ((Math.log(0.001) / Math.log(0.9)) + 1) * 0.125;
    for (const hz of [200, 3000]) {
      const burst = { id: 's1', seconds: 1, fill: 'burst', burst: 0.02, level: 0.5, hz };
      const e = await render({ tracks: [plainTrack({ fx: { echo } })], sources: [burst], clips: [plainClip({ length: 1 })] },
        { a: 0, b: 2, seconds: decay + 0.5, rate: 16000 });
      const second = (j) => rmsOf(e.left, Math.round((0.125 + j) * e.rate), Math.round((1.125 + j) * e.rate));
      const levels = Array.from({ length: Math.floor(decay) }, (_, j) => second(j));
      const slow = levels.findIndex((level, j) => j > 0 && !(level < 0.6 * levels[j - 1]));
      assert.equal(slow, -1, `${hz} Hz, the level of each second: ${levels.map((x) => x.toExponential(2)).join(' ')}`);
    }
  });
});

describe('offline graph', () => {
  const firstDifference = (x, y, eps) => x.findIndex((v, i) => !(Math.abs(v - y[i]) <= eps));

  test('a stage that leaves the sound as it is stays out of the graph, and the render stays the same', async () => {
    const sources = [{ id: 's1', seconds: 2, fill: 'sine', level: 0.5, hz: 1000 }, { id: 's2', seconds: 2, fill: 'ramp' }];
    const echo = { on: true, time: 0.25, feedback: 0.3, mix: 0.5 };
    const tracks = [
      plainTrack(),
      plainTrack({ id: 't2', volume: 0.5, pan: 0.3, fx: { filter: -0.4, eq: { bass: 3, treble: 0 } } }),
      plainTrack({ id: 't3', fx: { echo } }),
    ];
    const clips = [plainClip({ length: 2 }), plainClip({ id: 'c2', trackId: 't2', sourceId: 's2', length: 2 }),
      plainClip({ id: 'c3', trackId: 't3', length: 1 })];
    const lean = await render({ tracks, sources, clips }, { a: 0, b: 8, seconds: 2 });
    assert.deepEqual(lean.stages, [[], ['lp', 'bass', 'g'], ['g']]);
    // Flat lines at the same values keep every stage in the graph without changing what it does.
    const flat = { volume: [{ beat: 0, v: 1 }], bass: [{ beat: 0, v: 0 }], treble: [{ beat: 0, v: 0 }] };
    const full = await render({
      sources, clips, tracks: [
        { ...tracks[0], env: { ...flat, filter: [{ beat: 0, v: 0 }] } },
        { ...tracks[1], env: { ...flat, bass: [{ beat: 0, v: 3 }], filter: [{ beat: 0, v: -0.4 }] } },
        { ...tracks[2], env: { ...flat, filter: [{ beat: 0, v: 0 }] } },
      ],
    }, { a: 0, b: 8, seconds: 2 });
    const every = ['hp', 'lp', 'bass', 'treble', 'g', 'autoG'];
    assert.deepEqual(full.stages, [every.filter((k) => k !== 'g'), every, every], 'a fader at unity without sends stays out too');
    assert.ok(peakOf(lean.left) > 0.5);
    for (const side of ['left', 'right']) assert.equal(firstDifference(lean[side], full[side], 1e-6), -1, side);
  });

  test('fades follow their curves, whether their steps merge into one ramp (linear) or not', async () => {
    const faded = (fadeInCurve) => render({ sources: [dc()], clips: [plainClip({ length: 2, fadeIn: 1, fadeInCurve })] }, { a: 0, b: 4, seconds: 1 });
    const linear = await faded('linear');
    const smooth = await faded('smooth');
    for (const t of [0.05, 0.125, 0.3, 0.45]) {
      close(at(linear, t), 0.5 * (t / 0.5), 1e-4, `linear at ${t} s`);
      close(at(smooth, t), 0.5 * (0.5 - 0.5 * Math.cos((Math.PI * t) / 0.5)), 2e-3, `S-curve at ${t} s`);
    }
    close(at(linear, 0.75), 0.5, 1e-6, 'full level after the fade');
  });

  test('an export made step by step, each clip made as the render reaches it, equals one scheduled at once', async () => {
    // 13 s over several steps: clips across the steps' edges, fades, a clip pan, a tempo change.
    const sources = [{ id: 's1', seconds: 6, fill: 'sine', level: 0.4, hz: 330 }, { id: 's2', seconds: 14, fill: 'ramp' }];
    const tracks = [plainTrack(), plainTrack({ id: 't2', pan: -0.5 })];
    const clips = [
      plainClip({ length: 5, fadeIn: 0.5, fadeOut: 1 }),
      plainClip({ id: 'c2', startBeat: 7.8, length: 4, pan: 0.7 }),
      plainClip({ id: 'c3', startBeat: 16.4, length: 3, gainPts: [{ r: 0, v: 1 }, { r: 4, v: 0.2 }] }),
      plainClip({ id: 'c4', trackId: 't2', sourceId: 's2', startBeat: 1, length: 12 }),
    ];
    const fixture = { tracks, sources, clips, tempos: [{ id: 'tc', beat: 20, bpm: 100 }] };
    const range = { a: 0, b: 40, seconds: 13, rate: 8000 };
    const atOnce = await render(fixture, range);
    const stepped = await render(fixture, { ...range, offline: true });
    assert.ok(peakOf(atOnce.left, 9 * 8000) > 0.1, 'still sounding near the end');
    for (const side of ['left', 'right']) assert.equal(firstDifference(stepped[side], atOnce[side], 0), -1, side);
  });
});
