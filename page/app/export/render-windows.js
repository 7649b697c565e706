// A long mix rendered in windows of time, one after another, into one buffer. Each window renders
// as any range does (its tracks split over contexts), from a little before its first frame, so
// that every effect has run in by then; only one window's graph and contexts are in memory at a
// time, not several contexts of the whole length. The master channel then runs over the whole
// buffer once, as over a render in one piece.
import { state } from '../arrange/model.js';
import { beatToSec, secToBeat } from '../arrange/tempo-map.js';
import { fxTail } from '../audio/fx-record.js';
import { masterSettings, masterStage } from './master-stage.js';
import { renderTracks } from './offline-render.js';
import { releaseBuffer } from '../formats/release.js';

const WINDOW_SECONDS = 120;
// Every effect runs in for its longest tail and this much more before a window's first frame.
const RUN_IN_S = 4;
const CHANNELS = 2;
// The engine renders in blocks of this many frames, and some of its nodes work out their values
// once a block: a window that starts on the whole render's block grid computes what it would.
const BLOCK_FRAMES = 128;
const ARRANGEMENT = ['bpm', 'beatsPerBar', 'tempos', 'tracks', 'clips', 'master'];

export const windowFramesAt = (sampleRate) => Math.round(WINDOW_SECONDS * sampleRate);

// How long before a window's first frame its render starts, at least.
export const runInSeconds = () => fxTail() + RUN_IN_S;

// The arrangement as it is at the call, so that every window renders it, whatever changes
// meanwhile; swapped in only while a window is scheduled (which happens at once).
function scheduledAs(arrangement, schedule) {
  const live = Object.fromEntries(ARRANGEMENT.map((key) => [key, state[key]]));
  Object.assign(state, arrangement);
  try {
    return schedule();
  } finally {
    Object.assign(state, live);
  }
}

// Beats a to b from frame 0, `frames` long, through the master channel, window by window.
export async function renderInWindows(sampleRate, frames, a, b, windowFrames = windowFramesAt(sampleRate)) {
  const arrangement = structuredClone(Object.fromEntries(ARRANGEMENT.map((key) => [key, state[key]])));
  const settings = masterSettings();
  const secA = beatToSec(a);
  const runIn = Math.ceil(runInSeconds() * sampleRate);
  const out = new AudioBuffer({ numberOfChannels: CHANNELS, length: frames, sampleRate });
  for (let first = 0; first < frames; first += windowFrames) {
    const count = Math.min(windowFrames, frames - first);
    const lead = first - Math.max(0, Math.floor((first - runIn) / BLOCK_FRAMES) * BLOCK_FRAMES);
    const from = secToBeat(secA + (first - lead) / sampleRate);
    const part = await scheduledAs(arrangement, () => renderTracks(sampleRate, lead + count, from, b, { master: false }));
    for (let c = 0; c < CHANNELS; c++) out.copyToChannel(part.getChannelData(c).subarray(lead, lead + count), c, first);
    releaseBuffer(part);
  }
  return masterStage(out, settings);
}
