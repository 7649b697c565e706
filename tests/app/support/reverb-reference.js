// A right reference for renders with shared reverbs in an engine whose own convolver is not
// right (WebKitGTK's): the engine renders everything but the reverbs, and the reverbs are direct
// convolutions computed here. Stereo sources only, so that a track's reverb feed is stereo in
// both renders.
import { clip, echo, reverb, track } from '../../e2e/support/split-render.js';

// Two 0.5 s reverbs on tracks panned hard left and right of centre (one through a vocal preset),
// a 0.8 s reverb with an echo in the centre, and a dry track; at a low rate, so that the direct
// convolutions stay quick.
export const REFERENCE_RATE = 11025;
export const TAPPED = {
  tracks: [
    track('left', { pan: -1, fx: reverb(0.5, 0.5) }),
    track('right', { pan: 0.6, volume: 0.8, fx: reverb(0.5, 0.4, { vocal: { preset: 'pop', amount: 1 } }) }),
    track('centre', { fx: reverb(0.8, 0.6, { echo }) }),
    track('dry', { pan: 0.3 }),
  ],
  clips: [clip('t1', 'left', 'noise', 0, 2), clip('t2', 'right', 'high', 1, 2), clip('t3', 'centre', 'low', 2, 2, 1),
    clip('t4', 'dry', 'low', 0, 4)],
};
// The sending groups' channels: the dry pair, a straight and a crossed pair for 0.5 s, a straight
// pair for 0.8 s.
export const TAPPED_SENDING_CHANNELS = 2 + 4 + 2;

// Beats a to b of the page's arrangement by `renderTracks` over `contexts`, against the engine's
// render of the tracks with their reverbs off plus, per track with a reverb, the direct
// convolution of its reverb feed (the track rendered alone, echo and reverb off, centred, at full
// volume)
// with its impulse, scaled as the engine's convolver, the reverb's amount and the fader scale it
// and panned as a stereo panner pans a stereo input; through the master chain when `master`.
// Answers the largest difference, the peak, the channels of the contexts made and the lengths
// of the chunks convolved in workers.
export async function referenceDiff({ rate, a, b, master, contexts }) {
  const { state } = await import('/app/arrange/model.js');
  const { beatToSec } = await import('/app/arrange/tempo-map.js');
  const { fxTail } = await import('/app/arrange/fx-record.js');
  const { impulse } = await import('/app/audio/impulse.js');
  const { masterSettings, masterStage } = await import('/app/export/master-stage.js');
  const { buildTrackNodes } = await import('/app/audio/track-graph.js');
  const { renderHolding, scheduleOffline } = await import('/app/audio/offline-schedule.js');
  const { renderTracks } = await import('/app/export/offline-render.js');
  const { convolverGain } = await import('/app/export/convolver-gain.js');
  const frames = Math.ceil((beatToSec(b) - beatToSec(a) + fxTail()) * rate) + 1;
  const Native = window.OfflineAudioContext;
  const NativeWorker = window.Worker;
  const made = [];
  const convolved = [];
  window.OfflineAudioContext = class extends Native {
    constructor(...args) {
      super(...args);
      made.push(this.destination.channelCount);
    }
  };
  window.Worker = class extends NativeWorker {
    postMessage(job, transfer) {
      convolved.push(job.channels[0].length);
      super.postMessage(job, transfer);
    }
  };
  let split;
  try {
    split = await renderTracks(rate, frames, a, b, { master, contexts });
  } finally {
    window.OfflineAudioContext = Native;
    window.Worker = NativeWorker;
  }

  const kept = state.tracks.map((t) => ({ ...t }));
  const render = (tracks) => {
    const ctx = new OfflineAudioContext(2, frames, rate);
    const nodes = buildTrackNodes(ctx, ctx.destination, tracks);
    scheduleOffline(ctx, nodes, a, b);
    return renderHolding(ctx, [nodes]);
  };
  const withReverbs = kept.filter((t) => t.fx.reverb.on);
  let dry;
  const feeds = [];
  try {
    for (const t of state.tracks) t.fx = { ...t.fx, reverb: { ...t.fx.reverb, on: false } };
    dry = await render(state.tracks);
    for (const t of withReverbs) {
      const alone = state.tracks.find((x) => x.id === t.id);
      Object.assign(alone, { volume: 1, pan: 0, fx: { ...alone.fx, echo: { ...alone.fx.echo, on: false } } });
      feeds.push(await render([alone]));
    }
  } finally {
    state.tracks.forEach((t, i) => Object.assign(t, kept[i]));
  }
  const sum = [dry.getChannelData(0).slice(), dry.getChannelData(1).slice()];
  withReverbs.forEach((t, n) => {
    const ir = impulse(new OfflineAudioContext(2, 1, rate), t.fx.reverb.size);
    const gain = convolverGain(ir) * t.fx.reverb.mix * t.volume;
    const wet = [0, 1].map((c) => {
      const x = feeds[n].getChannelData(c);
      const h = ir.getChannelData(c);
      let last = x.length - 1;
      while (last >= 0 && x[last] === 0) last--;
      const y = new Float64Array(frames);
      for (let i = 0; i <= last; i++) {
        if (x[i] === 0) continue;
        const v = x[i] * gain;
        for (let k = 0; k < h.length && i + k < frames; k++) y[i + k] += v * h[k];
      }
      return y;
    });
    // the stereo panner on a stereo input
    const pan = t.pan;
    const angle = ((pan <= 0 ? pan + 1 : pan) * Math.PI) / 2;
    const [gainL, gainR] = [Math.cos(angle), Math.sin(angle)];
    for (let i = 0; i < frames; i++) {
      const [l, r] = [wet[0][i], wet[1][i]];
      sum[0][i] += pan <= 0 ? l + r * gainL : l * gainL;
      sum[1][i] += pan <= 0 ? r * gainR : r + l * gainR;
    }
  });
  let reference = sum;
  if (master) {
    const buffer = new AudioBuffer({ numberOfChannels: 2, length: frames, sampleRate: rate });
    sum.forEach((channel, c) => buffer.copyToChannel(channel, c));
    const out = await masterStage(buffer, masterSettings());
    reference = [out.getChannelData(0), out.getChannelData(1)];
  }
  let diff = 0;
  let peak = 0;
  for (let c = 0; c < 2; c++) {
    const y = split.getChannelData(c);
    for (let i = 0; i < frames; i++) {
      diff = Math.max(diff, Math.abs(reference[c][i] - y[i]));
      peak = Math.max(peak, Math.abs(y[i]));
    }
  }
  return { diff, peak, frames: [frames, split.length], made, convolved };
}
