// A long mix rendered in windows of time, one after another, into one buffer. Each window renders
// as any range does (its tracks split over contexts), from early enough before its first frame
// that every effect has run in by then: a track's render starts its effects' whole memory earlier
// (an echo's until its repeats have died away, however long) and a little more. Tracks that
// remember for long render apart from the others, so that one long echo does not lengthen every
// track's run-in. Only one window's graph and contexts are in memory at a time, not several
// contexts of the whole length. The master channel then runs over the whole buffer once, as over
// a render in one piece.
import { state } from '../arrange/model.js';
import { beatToSec, secToBeat } from '../arrange/tempo-map.js';
import { effectMemory } from '../arrange/fx-record.js';
import { masterSettings, masterStage } from './master-stage.js';
import { renderTracks } from './offline-render.js';
import { trackCosts } from './track-groups.js';
import { releaseBuffer } from '../formats/release.js';

const WINDOW_SECONDS = 120;
// Every effect runs in for its memory and this much more before a window's first frame: the
// vocal chain's compressor and the filters settle within it.
const RUN_IN_S = 4;
// Tracks whose effects remember longer than this render in a group of their own.
const LONG_MEMORY_S = 15;
const CHANNELS = 2;
// The engine renders in blocks of this many frames, and some of its nodes work out their values
// once a block: a window that starts on the whole render's block grid computes what it would.
const BLOCK_FRAMES = 128;
const ARRANGEMENT = ['bpm', 'beatsPerBar', 'tempos', 'tracks', 'clips', 'master'];

export const windowFramesAt = (sampleRate) => Math.round(WINDOW_SECONDS * sampleRate);

// The tracks heard between beats a and b in groups that share a run-in: { ids, seconds } of how
// long before a window's first frame their render starts, at least.
export function runInGroups(a, b) {
  const groups = [{ ids: new Set(), seconds: 0 }, { ids: new Set(), seconds: 0 }];
  for (const { track } of trackCosts(a, b)) {
    const memory = effectMemory(track);
    const group = groups[memory > LONG_MEMORY_S ? 1 : 0];
    group.ids.add(track.id);
    group.seconds = Math.max(group.seconds, memory);
  }
  return groups.filter((group) => group.ids.size).map((group) => ({ ...group, seconds: group.seconds + RUN_IN_S }));
}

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

// Frames `part` holds from `lead` on, added into `out` from frame `first`.
function addInto(out, part, lead, count, first) {
  for (let c = 0; c < CHANNELS; c++) {
    const into = out.getChannelData(c).subarray(first, first + count);
    const from = part.getChannelData(c).subarray(lead, lead + count);
    for (let i = 0; i < count; i++) into[i] += from[i];
  }
}

// Beats a to b from frame 0, `frames` long, through the master channel, window by window.
export async function renderInWindows(sampleRate, frames, a, b, windowFrames = windowFramesAt(sampleRate)) {
  const arrangement = structuredClone(Object.fromEntries(ARRANGEMENT.map((key) => [key, state[key]])));
  const settings = masterSettings();
  const groups = runInGroups(a, b);
  const secA = beatToSec(a);
  const out = new AudioBuffer({ numberOfChannels: CHANNELS, length: frames, sampleRate });
  for (let first = 0; first < frames; first += windowFrames) {
    const count = Math.min(windowFrames, frames - first);
    for (const { ids, seconds } of groups) {
      const runIn = Math.ceil(seconds * sampleRate);
      const lead = first - Math.max(0, Math.floor((first - runIn) / BLOCK_FRAMES) * BLOCK_FRAMES);
      const from = secToBeat(secA + (first - lead) / sampleRate);
      const part = await scheduledAs(arrangement, () =>
        renderTracks(sampleRate, lead + count, from, b, { master: false, only: ids }));
      addInto(out, part, lead, count, first);
      releaseBuffer(part);
    }
  }
  return masterStage(out, settings);
}
