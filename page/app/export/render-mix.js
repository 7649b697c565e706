// The mix of a range of beats rendered offline through playback's own graph: the master chain
// (volume and limiter), every track with its effects and automation, every clip from its
// stretched copies. No meters and no metronome: those exist only on the live context. A range
// longer than a window renders window by window.
import { beatToSec } from '../arrange/tempo-map.js';
import { fxTail } from '../arrange/fx-record.js';
import { stretchQueue, stretchWork } from '../library/stretch-queue.js';
import { renderTracks } from './offline-render.js';
import { renderInWindows, windowFramesAt } from './render-windows.js';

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
  const frames = renderFrames(sampleRate, a, b);
  if (frames > windowFramesAt(sampleRate)) return renderInWindows(sampleRate, frames, a, b);
  return renderTracks(sampleRate, frames, a, b, { master: true });
}
