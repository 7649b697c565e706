// The mix of a range of beats rendered offline through playback's own graph: the master chain
// (volume and limiter), every track with its effects and automation, every clip from its
// stretched copies. No meters and no metronome: those exist only on the live context.
import { beatToSec } from '../arrange/tempo-map.js';
import { fxTail } from '../audio/fx-record.js';
import { buildMaster } from '../audio/master-chain.js';
import { scheduleOffline } from '../audio/offline-schedule.js';
import { buildTrackNodes } from '../audio/track-graph.js';
import { stretchQueue, stretchWork } from '../library/stretch-queue.js';

const STRETCH_CHECK_MS = 200;

// Until no stretch job is queued or running, so every clip plays its finished copy.
export async function untilStretched() {
  while (stretchQueue.length || stretchWork.stretching) {
    await new Promise((resolve) => setTimeout(resolve, STRETCH_CHECK_MS));
  }
}

// Beats a to b and the longest effect tail after them, one frame more; beat a at frame 0.
const renderFrames = (sampleRate, a, b) =>
  Math.ceil((beatToSec(b) - beatToSec(a) + fxTail()) * sampleRate) + 1;

export async function renderMix(sampleRate, a, b) {
  await untilStretched();
  const context = new OfflineAudioContext(2, renderFrames(sampleRate, a, b), sampleRate);
  const master = buildMaster(context, context.destination);
  const nodes = buildTrackNodes(context, master.input);
  scheduleOffline(context, nodes, a, b);
  return context.startRendering();
}
