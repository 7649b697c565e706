// Rendering the tracks of a range offline, split over several contexts that render at the same
// time (each on a rendering thread of its own). The groups' outputs are added up; summing is
// linear, so what is nonlinear after it (the master's volume and limiter) runs once, on the sum.
import { renderHolding, scheduleOffline } from '../audio/offline-schedule.js';
import { buildTrackNodes, releaseTrackNodes } from '../audio/track-graph.js';
import { masterSettings, masterStage } from './master-stage.js';
import { addSharedReverbs } from './reverb-pass.js';
import { releaseBuffer } from '../formats/release.js';
import { sendingOutput, sendLayout } from './reverb-sends.js';
import { balanceGroups, contextLimit, sendingContextLimit, trackCosts } from './track-groups.js';

const CHANNELS = 2;

export const defaultContexts = (frames) => contextLimit(frames, globalThis.navigator?.hardwareConcurrency);

function renderGroup(sampleRate, frames, a, b, tracks) {
  const ctx = new OfflineAudioContext(CHANNELS, frames, sampleRate);
  const nodes = buildTrackNodes(ctx, ctx.destination, tracks);
  scheduleOffline(ctx, nodes, a, b);
  return renderHolding(ctx, [nodes]).finally(() => releaseTrackNodes(nodes));
}

// A group whose shared reverbs go out as sends, after its mix.
function renderSendingGroup(sampleRate, frames, a, b, tracks, layout) {
  const ctx = new OfflineAudioContext(layout.channels, frames, sampleRate);
  const { dry, reverbSend, nodes } = sendingOutput(ctx, layout);
  const trackNodes = buildTrackNodes(ctx, dry, tracks, reverbSend);
  scheduleOffline(ctx, trackNodes, a, b);
  return renderHolding(ctx, [...nodes, trackNodes]).finally(() => releaseTrackNodes(trackNodes));
}

// Adds every part into the first, which it returns; the others are released.
function summed(parts) {
  const [sum, ...rest] = parts;
  for (let c = 0; c < sum.numberOfChannels; c++) {
    const out = sum.getChannelData(c);
    for (const part of rest) {
      const data = part.getChannelData(c);
      for (let i = 0; i < out.length; i++) out[i] += data[i];
    }
  }
  for (const part of rest) releaseBuffer(part);
  return sum;
}

// The summed mix with the shared reverbs of the summed sends added.
function withSharedReverbs(sum, layout, contexts) {
  const out = new AudioBuffer({ numberOfChannels: CHANNELS, length: sum.length, sampleRate: sum.sampleRate });
  for (let c = 0; c < CHANNELS; c++) out.copyToChannel(sum.getChannelData(c), c);
  return addSharedReverbs(sum, layout, out, contexts).then(() => {
    releaseBuffer(sum);
    return out;
  });
}

// Beats a to b from frame 0, `frames` long, through the master chain or straight out. Everything
// is scheduled before this returns, the master's volume and limiter taken too (its pass runs
// once the groups are done), so a caller may change the arrangement for the call only, and a
// master fader moved during a long render changes nothing of it.
// Split over several contexts, tracks with the same reverb share one (see reverb-sends.js) where
// the memory allows it.
// `only`, a set of track ids, renders those tracks alone (mute and solo still count every track).
export function renderTracks(sampleRate, frames, a, b, { master, contexts = defaultContexts(frames), only = null }) {
  const costs = (sharesReverb) => trackCosts(a, b, sharesReverb).filter(({ track }) => !only || only.has(track.id));
  const heard = costs();
  const layout = sendLayout(heard.map((entry) => entry.track));
  const shareable = contexts > 1 && layout.pairs;
  const sending = shareable ? sendingContextLimit(frames, contexts, layout.pairs) : 0;
  const settings = masterSettings();
  const mastered = (sum) => (master ? masterStage(sum, settings) : sum);
  if (sending) {
    const groups = balanceGroups(costs((track) => layout.byTrack.has(track.id)), sending);
    return Promise.all(groups.map((tracks) => renderSendingGroup(sampleRate, frames, a, b, tracks, layout)))
      .then(summed)
      .then((sum) => withSharedReverbs(sum, layout, contexts))
      .then(mastered);
  }
  const groups = balanceGroups(heard, contexts);
  if (groups.length <= 1) return renderGroup(sampleRate, frames, a, b, groups[0] ?? []).then(mastered);
  const parts = groups.map((tracks) => renderGroup(sampleRate, frames, a, b, tracks));
  return Promise.all(parts).then(summed).then(mastered);
}
