// The master channel: volume, then the limiter (a look-ahead limiter with its ceiling just below
// full scale, see ceiling-limiter.js), then, live only, the master meter and the K-weighted
// loudness taps. The limiter's worklet must be loaded into the context first (prepareMaster).
import { defaultMaster, state } from '../arrange/model.js';
import { RANGES, inRange } from '../arrange/ranges.js';
import { endLimiter, limiterNode, prepareLimiter } from './limiter-node.js';
import { playback } from './playback.js';

const METER_FFT = 1024;
const LUFS_FFT = 32768;

export const prepareMaster = prepareLimiter;

function limiter(ctx, from) {
  const node = limiterNode(ctx);
  from.connect(node);
  return node;
}

// BS.1770's K-weighting per channel: a 38 Hz high-pass (its Q given in dB: -6.02 dB = 0.5)
// and a +4 dB shelf at 1681 Hz.
function loudnessTaps(ctx, from) {
  const split = ctx.createChannelSplitter(2);
  from.connect(split);
  return [0, 1].map((channel) => {
    const hp = ctx.createBiquadFilter();
    hp.type = 'highpass';
    hp.frequency.value = 38;
    hp.Q.value = -6.02;
    const shelf = ctx.createBiquadFilter();
    shelf.type = 'highshelf';
    shelf.frequency.value = 1681;
    shelf.gain.value = 4;
    const analyser = ctx.createAnalyser();
    analyser.fftSize = LUFS_FFT;
    split.connect(hp, channel);
    hp.connect(shelf);
    shelf.connect(analyser);
    return analyser;
  });
}

export const masterVolume = (master) => inRange(RANGES.master.volume, master.volume, 1);

// `master`: the settings to build with, the arrangement's unless a render took them earlier.
export function buildMaster(ctx, dest, master = (state.master ??= defaultMaster())) {
  const input = ctx.createGain();
  const gain = ctx.createGain();
  gain.gain.value = masterVolume(master);
  input.connect(gain);
  const limited = !!master.limiter;
  const out = limited ? limiter(ctx, gain) : gain;
  out.connect(dest);
  let meter = null;
  let lufs = null;
  if (ctx === playback.actx) {
    meter = ctx.createAnalyser();
    meter.fftSize = METER_FFT;
    out.connect(meter);
    lufs = loudnessTaps(ctx, out);
  }
  return { input, gain, out, meter, lufs, limiter: limited };
}

// Takes a chain out of the graph for good.
export function endMasterChain(chain) {
  if (chain.limiter) endLimiter(chain.out);
  else chain.out.disconnect();
}
