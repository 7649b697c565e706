// Splitting an offline render's tracks into groups that render side by side, one offline
// context each. A track's chain is independent of every other until the master sum, so the
// groups can render apart and be added up after.
import { state } from '../arrange/model.js';
import { beatToSec } from '../arrange/tempo-map.js';
import { clipEnd } from '../arrange/source-timing.js';
import { anySolo } from '../arrange/tracks.js';
import { hasEnv } from '../audio/automation.js';
import { fxOf } from '../arrange/fx-record.js';
import { trackLevel } from '../audio/track-graph.js';
import { isVocalPreset } from '../audio/vocal-presets.js';

// Rough render cost of one second of a track, relative to a bare one (as measured offline in
// Chromium; each unit alone on 40 tracks).
const BARE_COST = 1;
const STAGE_COST = 2;
const ECHO_COST = 10;
const VOCAL_COST = 35;
const REVERB_COST = 100;

// Every context past the first holds the whole range as 32-bit float stereo: together these may
// hold at most this much. A longer render splits less,
// down to the one context it needs anyway.
const EXTRA_BYTES = 512 * 2 ** 20;
const BYTES_PER_FRAME = 2 * Float32Array.BYTES_PER_ELEMENT;

const buffersWithin = (frames) => Math.floor(EXTRA_BYTES / (Math.max(1, frames) * BYTES_PER_FRAME));

// Contexts for a render of `frames`: at most one per core, and within the memory above.
export function contextLimit(frames, cores) {
  return Math.max(1, Math.min(cores || 1, buffersWithin(frames)));
}

// Contexts for a render whose groups put out `pairs` stereo reverb sends beside their mix, or 0
// when the sends do not fit: first each context's output holds 1 + `pairs` stereo buffers, then,
// while the sends are convolved, the first output (holding the sum), the sum of the mixes, the
// sends cut in chunks and the chunks' reverbs (no more than two buffers, no chunk being shorter
// than its impulse) are held at once.
export function sendingContextLimit(frames, cores, pairs) {
  const buffers = buffersWithin(frames);
  if (2 * pairs + 3 > buffers) return 0;
  return Math.max(1, Math.min(cores || 1, Math.floor(buffers / (1 + pairs))));
}

function costPerSecond(track, sharedReverb) {
  const fx = fxOf(track);
  let cost = BARE_COST;
  if (isVocalPreset(fx.vocal.preset)) cost += VOCAL_COST;
  if (fx.filter !== 0 || hasEnv(track, 'filter')) cost += STAGE_COST;
  if (fx.eq.bass !== 0 || hasEnv(track, 'bass')) cost += STAGE_COST;
  if (fx.eq.treble !== 0 || hasEnv(track, 'treble')) cost += STAGE_COST;
  if (fx.echo.on) cost += ECHO_COST;
  if (fx.reverb.on && !sharedReverb) cost += REVERB_COST;
  return cost;
}

// Per track id, the seconds its clips sound between beats a and b.
function soundingSeconds(a, b) {
  const seconds = new Map();
  for (const clip of state.clips) {
    const s = Math.max(clip.startBeat, a);
    const e = Math.min(clipEnd(clip), b);
    if (e > s) seconds.set(clip.trackId, (seconds.get(clip.trackId) ?? 0) + beatToSec(e) - beatToSec(s));
  }
  return seconds;
}

// The render cost of every track heard between beats a and b; a silenced track, or one with no
// clip in the range, sounds nothing and is left out. A track whose reverb is shared
// (`sharesReverb`) renders it elsewhere.
export function trackCosts(a, b, sharesReverb = () => false) {
  const solo = anySolo();
  const seconds = soundingSeconds(a, b);
  return state.tracks
    .filter((track) => seconds.has(track.id) && trackLevel(track, solo) !== 0)
    .map((track) => ({ track, cost: costPerSecond(track, sharesReverb(track)) * seconds.get(track.id) }));
}

// At most `limit` groups of tracks of about equal cost: the dearest track first, each into the
// cheapest group so far. Tracks keep their arrangement order within a group.
export function balanceGroups(costs, limit) {
  const groups = Array.from({ length: Math.min(limit, costs.length) }, () => ({ cost: 0, entries: [] }));
  const order = costs.map((entry, index) => ({ ...entry, index })).sort((x, y) => y.cost - x.cost);
  for (const entry of order) {
    const cheapest = groups.reduce((best, group) => (group.cost < best.cost ? group : best));
    cheapest.cost += entry.cost;
    cheapest.entries.push(entry);
  }
  return groups.map((group) => group.entries.sort((x, y) => x.index - y.index).map((entry) => entry.track));
}
