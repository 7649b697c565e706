// An offline render split over several contexts against the same render in one context with
// every track built into it: equal up to the order of float sums, through the master's limiter
// and straight out, with mute and solo; and with tracks sharing their reverbs, convolved in chunks.
// The shared reverb's own convolution against the engine's convolver on the same impulse.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageSession } from '../support/browser.js';
import {
  assertShared, compareSplitRender, equalRenders, MIXED, RATE, setUp, SHARED, SHARED_CASES,
} from '../support/split-render.js';

let session, page;
before(async () => {
  session = await startPageSession();
  page = await session.browser.newPage();
  await page.goto(session.url + 'blank.html');
});
after(() => session?.close());

const compare = (options) => compareSplitRender(page, { rate: RATE, ...options });

describe('a render split over several contexts', () => {
  before(() => page.evaluate(setUp, { ...MIXED, rate: RATE }));

  for (const [what, options] of [
    ['through the master chain, into its limiter', { a: 1, b: 9, master: true, contexts: 3 }],
    ['as many contexts as tracks', { a: 0, b: 8, master: true, contexts: 8 }],
    ['straight out, as a bounce renders', { a: 1, b: 9, master: false, contexts: 4 }],
  ]) {
    test(`equals the one-context render ${what}`, async () => {
      const r = await compare(options);
      assert.ok(r.peak > 0.9, `loud enough to matter: ${r.peak}`);
      equalRenders(r, what, options.master);
    });
  }

  test('keeps mute and solo: soloed tracks only, a muted solo silent', async () => {
    const tracks = { vocal: { solo: true }, reverb: { solo: true }, line: { solo: true, mute: true }, plain: { mute: true } };
    const r = await compare({ a: 0, b: 8, master: true, contexts: 4, tracks });
    assert.ok(r.peak > 0.1, `the soloed tracks sound: ${r.peak}`);
    equalRenders(r, 'solo and mute', true);
  });

  test('takes the master volume and limiter at its start: a fader moved while the groups render changes nothing', async () => {
    const r = await page.evaluate(async (rate) => {
      const { state } = await import('/app/arrange/model.js');
      const { renderTracks } = await import('/app/export/offline-render.js');
      const kept = state.master;
      const render = (during) => {
        state.master = { volume: 0.5, limiter: false };
        const rendering = renderTracks(rate, rate * 4, 0, 8, { master: true, contexts: 4 });
        during();
        return rendering;
      };
      try {
        const still = await render(() => {});
        const moved = await render(() => Object.assign(state.master, { volume: 2, limiter: true }));
        let diff = 0;
        let peak = 0;
        for (let c = 0; c < 2; c++) {
          const x = still.getChannelData(c);
          const y = moved.getChannelData(c);
          for (let i = 0; i < x.length; i++) {
            diff = Math.max(diff, Math.abs(x[i] - y[i]));
            peak = Math.max(peak, Math.abs(x[i]));
          }
        }
        return { diff, peak };
      } finally {
        state.master = kept;
      }
    }, RATE);
    assert.ok(r.peak > 0.2, `loud enough to matter: ${r.peak}`);
    assert.ok(r.diff < 1e-6, `the moved fader reached the render: ${r.diff}`);
  });

  test('with every track silenced it renders silence', async () => {
    const tracks = Object.fromEntries(MIXED.tracks.map((t) => [t.id, { mute: true }]));
    const r = await compare({ a: 0, b: 8, master: true, contexts: 4, tracks });
    assert.equal(r.peak, 0);
    equalRenders(r, 'all muted', true);
  });
});

describe('a split render with tracks sharing reverbs', () => {
  before(() => page.evaluate(setUp, { ...SHARED, rate: RATE }));

  for (const [what, options] of SHARED_CASES) {
    test(`equals the one-context render ${what}`, async () => {
      const r = await compare(options);
      assert.ok(r.peak > 0.5, `loud enough to matter: ${r.peak}`);
      equalRenders(r, what, options.master);
      assertShared(r, what);
    });
  }

  test('a worker whose module traps has its chunk convolved again in a fresh worker', async () => {
    // The first reverb worker made traps out of bounds in the module on its first job.
    const served = [];
    await page.route('**/convolve-worker.js', async (route) => {
      const response = await route.fetch();
      const source = await response.text();
      const trapping = served.length === 0;
      served.push(trapping ? 'trapping' : 'real');
      const trap = "import('./dsp.js').then(({ wasm }) => ({ DSP: { convolvePair: () => wasm.exports.dsp_convolve_pair(-64, 1 << 20, -64, 1 << 20, 1, -64) } }))";
      await route.fulfill({ response, body: trapping ? source.replace("import('./dsp.js')", trap) : source });
    });
    try {
      const [what, options] = SHARED_CASES[0];
      const r = await compare(options);
      equalRenders(r, `${what}, one worker trapped`, options.master);
      assertShared(r, what);
      assert.equal(served[0], 'trapping');
      assert.ok(served.length >= 2, `a fresh worker took the trapped chunk: ${served}`);
    } finally {
      await page.unroute('**/convolve-worker.js');
    }
  });

  test('keeps mute and solo', async () => {
    const tracks = { left: { solo: true }, centreMono: { solo: true }, amountLine: { solo: true }, right: { solo: true, mute: true } };
    const r = await compare({ a: 0, b: 16, master: true, contexts: 4, tracks });
    assert.ok(r.peak > 0.1, `the soloed tracks sound: ${r.peak}`);
    equalRenders(r, 'solo and mute', true);
  });
});

// Noise through the engine's convolver (normalizing, as the tracks' own reverbs do) and through the
// DSP core's convolution with `convolverGain`, the impulse of `size` seconds at `rate` multiplied
// by `level`: the largest difference and the peak.
async function againstTheConvolver({ rate, size, level }) {
  const { DSP } = await import('/dsp.js');
  const { convolverGain } = await import('/app/export/convolver-gain.js');
  const { impulse } = await import('/app/audio/impulse.js');
  const room = impulse(new OfflineAudioContext(2, 1, rate), size);
  const ir = new AudioBuffer({ numberOfChannels: 2, length: room.length, sampleRate: rate });
  for (let c = 0; c < 2; c++) ir.copyToChannel(room.getChannelData(c).map((v) => v * level), c);
  const frames = Math.round(rate / 2);
  const input = new AudioBuffer({ numberOfChannels: 2, length: frames, sampleRate: rate });
  let seed = 5;
  for (let c = 0; c < 2; c++) {
    const data = input.getChannelData(c);
    for (let i = 0; i < frames; i++) data[i] = ((seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0) / 2 ** 32) - 0.5;
  }
  const ctx = new OfflineAudioContext(2, frames + ir.length - 1, rate);
  const source = ctx.createBufferSource();
  source.buffer = input;
  const conv = ctx.createConvolver();
  conv.buffer = ir;
  source.connect(conv);
  conv.connect(ctx.destination);
  source.start(0);
  const theirs = await ctx.startRendering();
  const channels = (buffer) => [buffer.getChannelData(0), buffer.getChannelData(1)];
  const ours = DSP.convolvePair(channels(input), channels(ir), convolverGain(ir));
  let diff = 0;
  let peak = 0;
  channels(theirs).forEach((x, c) => {
    for (let i = 0; i < x.length; i++) {
      diff = Math.max(diff, Math.abs(x[i] - ours[c][i]));
      peak = Math.max(peak, Math.abs(x[i]));
    }
  });
  return { diff, peak, lengths: [theirs.length, ours[0].length] };
}

// The engine adds the impulse's power up in float, which moves its gain by up to 5e-6 (measured
// 2e-6 to 4e-6 for these impulses); a wrong calibration, rate factor or floor moves it by 7e-3 or
// more.
const GAIN_TOLERANCE = 1e-5;

describe("the shared reverb's convolution", () => {
  for (const [what, options] of [
    ['a 0.5 s impulse at 44.1 kHz', { rate: 44100, size: 0.5, level: 1 }],
    ['a 2.5 s impulse at 22.05 kHz', { rate: 22050, size: 2.5, level: 1 }],
    ['a 1 s impulse at 48 kHz', { rate: 48000, size: 1, level: 1 }],
    ['a near-silent impulse, its power floored', { rate: 22050, size: 1, level: 1e-4 }],
  ]) {
    test(`normalizes as the engine's convolver does: ${what}`, async () => {
      const r = await page.evaluate(againstTheConvolver, options);
      assert.equal(r.lengths[1], r.lengths[0]);
      assert.ok(r.peak > 1e-3, `loud enough to matter: ${r.peak}`);
      assert.ok(r.diff <= GAIN_TOLERANCE * r.peak, `largest difference ${r.diff} against a peak of ${r.peak}`);
    });
  }
});
