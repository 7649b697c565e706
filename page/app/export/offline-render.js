// Rendering the tracks of a range offline, split over several contexts that render at the same
// time (each on a rendering thread of its own). The groups' outputs are added up; summing is
// linear, so what is nonlinear after it (the master's volume and limiter) runs once, on the sum,
// in one more short pass.
import { buildMaster } from '../audio/master-chain.js';
import { scheduleOffline } from '../audio/offline-schedule.js';
import { buildTrackNodes } from '../audio/track-graph.js';
import { balanceGroups, contextLimit, trackCosts } from './track-groups.js';

const CHANNELS = 2;

export const defaultContexts = (frames) => contextLimit(frames, globalThis.navigator?.hardwareConcurrency);

function renderGroup(sampleRate, frames, a, b, tracks, withMaster) {
  const ctx = new OfflineAudioContext(CHANNELS, frames, sampleRate);
  const dest = withMaster ? buildMaster(ctx, ctx.destination).input : ctx.destination;
  scheduleOffline(ctx, buildTrackNodes(ctx, dest, tracks), a, b);
  return ctx.startRendering();
}

function masterPass(sum) {
  const ctx = new OfflineAudioContext(CHANNELS, sum.length, sum.sampleRate);
  const source = ctx.createBufferSource();
  source.buffer = sum;
  source.connect(buildMaster(ctx, ctx.destination).input);
  source.start(0);
  return ctx.startRendering();
}

// Adds every part into the first, which it returns.
function summed(parts) {
  const [sum, ...rest] = parts;
  for (let c = 0; c < CHANNELS; c++) {
    const out = sum.getChannelData(c);
    for (const part of rest) {
      const data = part.getChannelData(c);
      for (let i = 0; i < out.length; i++) out[i] += data[i];
    }
  }
  return sum;
}

// Beats a to b from frame 0, `frames` long, through the master chain or straight out. Everything
// is scheduled before this returns, so a caller may change the arrangement for the call only.
export function renderTracks(sampleRate, frames, a, b, { master, contexts = defaultContexts(frames) }) {
  const groups = balanceGroups(trackCosts(a, b), contexts);
  if (groups.length <= 1) return renderGroup(sampleRate, frames, a, b, groups[0] ?? [], master);
  const parts = groups.map((tracks) => renderGroup(sampleRate, frames, a, b, tracks, false));
  return Promise.all(parts).then((rendered) => (master ? masterPass(summed(rendered)) : summed(rendered)));
}
