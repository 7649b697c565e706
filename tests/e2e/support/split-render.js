// Split offline renders against the render in one context: the arrangements, the page-side
// setting up and comparing (as functions run in the page: Chromium's or the program's web view).
import assert from 'node:assert/strict';
import { defaultFx } from '../../../page/app/arrange/fx-record.js';

// Sources of 8 s at 120 BPM: stereo noise, a low sine, a high sine a little apart per channel,
// and mono noise over a sine, at `rate`; then the tracks and clips given.
export async function setUp({ tracks, clips, rate }) {
  const { state, editor } = await import('/app/arrange/model.js');
  const seconds = 8;
  let seed = 7;
  const noise = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648) * 2 - 1;
  const source = (id, channels, fill) => {
    const buffer = new AudioBuffer({ numberOfChannels: channels, length: seconds * rate, sampleRate: rate });
    for (let c = 0; c < channels; c++) {
      const data = buffer.getChannelData(c);
      for (let i = 0; i < data.length; i++) data[i] = fill(i / rate, c);
    }
    editor.sources.set(id, { id, name: id, buffer, duration: seconds, bpm: 120, beatmatch: false, firstBeat: 0,
      stretches: new Map(), stretchPending: new Set() });
  };
  source('noise', 2, () => 0.4 * noise());
  source('low', 2, (t) => 0.5 * Math.sin(2 * Math.PI * 110 * t));
  source('high', 2, (t, c) => 0.4 * Math.sin(2 * Math.PI * (660 + 5 * c) * t));
  source('mono', 1, (t) => 0.2 * noise() + 0.3 * Math.sin(2 * Math.PI * 220 * t));
  Object.assign(state, { bpm: 120, beatsPerBar: 4, tempos: [], markers: [], tracks, clips, master: { volume: 1.2, limiter: true } });
}

const fx = (fields) => ({ ...defaultFx(), ...fields });
export const track = (id, fields) => ({ id, name: id, volume: 1, pan: 0, mute: false, solo: false, fx: defaultFx(), ...fields });
export const clip = (id, trackId, sourceId, startBeat, length, offset = 0) => ({ id, trackId, sourceId, startBeat, offset, length, gain: 1, pitch: 0, reverse: false });
export const reverb = (size, mix, fields = {}) => fx({ ...fields, reverb: { on: true, size, mix } });
export const echo = { on: true, time: 0.75, feedback: 0.4, mix: 0.35 };

// Six tracks, loud enough together for the limiter: a vocal preset, the DJ filter with a line and
// an echo, a reverb with a bass boost, a volume line, two plain clips (one starting before the
// range) and a track without clips.
export const MIXED = {
  tracks: [
    track('vocal', { pan: -0.5, volume: 0.9, fx: fx({ vocal: { preset: 'pop', amount: 0.7 } }) }),
    track('filter', { fx: fx({ filter: 0.3, echo }), env: { filter: [{ beat: 0, v: -0.4 }, { beat: 6, v: 0.5 }] } }),
    track('reverb', { pan: 0.3, fx: reverb(1.5, 0.4, { eq: { bass: 3, treble: 0 } }) }),
    track('line', { env: { volume: [{ beat: 1, v: 0.2 }, { beat: 7, v: 1.3 }] } }),
    track('plain', { volume: 0.8 }),
    track('empty'),
  ],
  clips: [clip('c1', 'vocal', 'noise', 0, 4), clip('c2', 'filter', 'high', 1, 3), clip('c3', 'reverb', 'noise', 2, 2, 1),
    clip('c4', 'line', 'low', 0, 5), clip('c5', 'plain', 'low', 0, 1), clip('c6', 'plain', 'high', 5, 1)],
};

// Reverbs of three sizes: 2 s on tracks panned -1, -0.4 and 0.7 (a mono clip among them, through a
// vocal preset), 1 s on two centred tracks (one mono, with the DJ filter; one with an echo), 1.5 s
// on a track panned hard right; three 2 s reverbs with a line for volume, pan or reverb amount
// (these keep reverbs of their own), and a dry track. Clips start late and end early.
export const SHARED = {
  tracks: [
    track('left', { pan: -1, fx: reverb(2, 0.5) }),
    track('leftish', { pan: -0.4, volume: 0.8, fx: reverb(2, 0.3, { vocal: { preset: 'pop', amount: 1 } }) }),
    track('centre', { fx: reverb(1, 0.6, { echo }) }),
    track('centreMono', { volume: 1.2, fx: reverb(1, 0.2, { filter: 0.3 }) }),
    track('rightish', { pan: 0.7, fx: reverb(2, 0.4) }),
    track('right', { pan: 1, fx: reverb(1.5, 0.5) }),
    track('volumeLine', { pan: -0.6, fx: reverb(2, 0.4), env: { volume: [{ beat: 0, v: 1.2 }, { beat: 8, v: 0.3 }] } }),
    track('panLine', { fx: reverb(2, 0.4), env: { pan: [{ beat: 3, v: -1 }, { beat: 11, v: 1 }] } }),
    track('amountLine', { pan: 0.5, fx: reverb(2, 0.4), env: { reverb: [{ beat: 6, v: 0 }, { beat: 14, v: 1 }] } }),
    track('dry', { pan: 0.3 }),
  ],
  clips: [clip('s1', 'left', 'noise', 0, 6), clip('s2', 'leftish', 'mono', 1, 8), clip('s3', 'centre', 'high', 0, 16),
    clip('s4', 'centreMono', 'mono', 4, 8, 1), clip('s5', 'rightish', 'low', 9, 2), clip('s6', 'right', 'noise', 2, 8, 2),
    clip('s7', 'volumeLine', 'low', 0, 8), clip('s8', 'panLine', 'high', 3, 8), clip('s9', 'amountLine', 'noise', 6, 8),
    clip('s10', 'dry', 'low', 10, 6)],
};

// Beats a to b of the page's arrangement as the render in one context with every track built
// into it does them, against `renderTracks` over `contexts`; `tracks` changes tracks (by id) for
// the call only. Answers the largest difference, the split render's peak, both lengths and rates,
// the channels and lengths of the offline contexts the split render made and the lengths of the
// chunks it had convolved in workers.
export async function splitRenderDiff({ rate, a, b, master, contexts, tracks }) {
  const { state } = await import('/app/arrange/model.js');
  const { beatToSec } = await import('/app/arrange/tempo-map.js');
  const { fxTail } = await import('/app/arrange/fx-record.js');
  const { masterSettings, masterStage } = await import('/app/export/master-stage.js');
  const { buildTrackNodes } = await import('/app/audio/track-graph.js');
  const { scheduleOffline } = await import('/app/audio/offline-schedule.js');
  const { renderTracks } = await import('/app/export/offline-render.js');
  const kept = state.tracks.map((t) => ({ ...t }));
  for (const t of state.tracks) Object.assign(t, tracks?.[t.id]);
  const Native = window.OfflineAudioContext;
  const NativeWorker = window.Worker;
  try {
    const frames = Math.ceil((beatToSec(b) - beatToSec(a) + fxTail()) * rate) + 1;
    const ctx = new OfflineAudioContext(2, frames, rate);
    scheduleOffline(ctx, buildTrackNodes(ctx, ctx.destination), a, b);
    const settings = masterSettings();
    const made = [];
    window.OfflineAudioContext = class extends Native {
      constructor(...args) {
        super(...args);
        made.push({ channels: this.destination.channelCount, length: this.length });
      }
    };
    const convolved = [];
    window.Worker = class extends NativeWorker {
      postMessage(job, transfer) {
        convolved.push(job.channels[0].length);
        super.postMessage(job, transfer);
      }
    };
    const [one, split] = await Promise.all([
      ctx.startRendering().then((mix) => (master ? masterStage(mix, settings) : mix)),
      renderTracks(rate, frames, a, b, { master, contexts }),
    ]);
    let diff = 0;
    let peak = 0;
    // where the largest difference lies, and the two samples there
    let worst = null;
    for (let c = 0; c < 2; c++) {
      const x = one.getChannelData(c);
      const y = split.getChannelData(c);
      for (let i = 0; i < x.length; i++) {
        if (Math.abs(x[i] - y[i]) > diff) {
          diff = Math.abs(x[i] - y[i]);
          worst = { channel: c, frame: i, one: x[i], split: y[i] };
        }
        peak = Math.max(peak, Math.abs(y[i]));
      }
    }
    return { diff, worst, peak, frames: [one.length, split.length], rates: [one.sampleRate, split.sampleRate], channels: split.numberOfChannels, made,
      convolved };
  } finally {
    window.OfflineAudioContext = Native;
    window.Worker = NativeWorker;
    state.tracks.forEach((t, i) => Object.assign(t, kept[i]));
  }
}

export const compareSplitRender = (page, options) => page.evaluate(splitRenderDiff, options);

export const RATE = 22050;
// Largest differences: straight out, the sums in another order and the reverbs convolved in other
// blocks round apart by a few float steps at the peak (measured up to 2); the bound is 8 steps.
// Through the limiter its level detector turns that into slightly other gains (up to 4e-6
// measured, split with or without shared reverbs). A lost or misplaced path differs by 1e-2 or more.
const STEPS = 8;
const LIMITED_TOLERANCE = 1e-5;
const tolerance = (r, master) => (master ? LIMITED_TOLERANCE : STEPS * r.peak * 2 ** -23);

export const equalRenders = (r, what, master) => {
  assert.equal(r.frames[1], r.frames[0], `${what}: length`);
  assert.equal(r.rates[1], RATE, `${what}: rate`);
  assert.equal(r.channels, 2, `${what}: channels`);
  assert.ok(r.diff <= tolerance(r, master), `${what}: largest difference ${r.diff} at ${JSON.stringify(r.worst)} of ${r.frames[0]} frames`);
};

// The sending groups put out the dry pair, then for 2 s a straight and a crossed pair, for 1 s a
// straight pair, for 1.5 s a straight and a crossed pair. A crossed pair left out or not swapped
// loses the hard-left track's reverb from the left channel; a chunk's reverb cut at its end, or
// added at the wrong place, breaks at every seam.
const SENDING_CHANNELS = 2 + 4 + 2 + 4;

export function assertShared(r, what) {
  const groups = r.made.filter((c) => c.channels === SENDING_CHANNELS);
  assert.ok(groups.length >= 2, `${what}: sending groups ${JSON.stringify(r.made)}`);
  assert.ok(r.convolved.length >= 3, `${what}: reverb chunks ${JSON.stringify(r.convolved)}`);
}

export const SHARED_CASES = [
  ['through the master chain', { a: 0, b: 16, master: true, contexts: 4 }],
  ['straight out, from the middle of the song', { a: 5, b: 13, master: false, contexts: 3 }],
];
