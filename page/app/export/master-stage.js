// The master channel on a rendered mix: its volume, then its limiter, the very code playback's
// worklet runs, with the limiter's latency taken out so that the mix keeps its place in time.
import { defaultMaster, state } from '../arrange/model.js';
import { CeilingLimiter } from '../audio/ceiling-limiter.js';
import { masterVolume } from '../audio/master-chain.js';

// Frames limited in one task: the page stays responsive through a long mix.
const FRAMES_A_TASK = 1 << 18;

// The master settings as they are now, for a stage run later.
export function masterSettings() {
  const master = (state.master ??= defaultMaster());
  return { volume: masterVolume(master), limiter: !!master.limiter };
}

// Runs the master channel over `buffer` in place and answers it.
export async function masterStage(buffer, { volume, limiter }) {
  const channels = Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c));
  const gain = Math.fround(volume);
  if (gain !== 1) for (const channel of channels) for (let i = 0; i < channel.length; i++) channel[i] *= gain;
  if (!limiter) return buffer;
  const stage = new CeilingLimiter(buffer.sampleRate, channels.length);
  const frames = buffer.length;
  const end = frames + stage.latency;
  for (let from = 0; from < end; from += FRAMES_A_TASK) {
    const to = Math.min(end, from + FRAMES_A_TASK);
    for (let j = from; j < to; j++) stage.step(j < frames ? channels : null, j, channels, j - stage.latency);
    if (to < end) await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return buffer;
}
