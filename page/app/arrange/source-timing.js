// Where in its file a clip is at a timeline beat, and back. A beat-matched file locks its own
// beats to the timeline's beats; any other file plays one second per real second. A file's own
// beats come from a steady tempo and first beat, or from a beat map of anchors.
import { editor } from './model.js';
import { beatToSec, bpmAt, pinTempoMap, secToBeat } from './tempo-map.js';

// A beat map needs two anchors and strictly increasing times and beats; anything else (from a
// damaged project file, say) is treated as no map, so no interval of zero length is divided by.
export function validBeatMap(map) {
  if (pinnedMaps && typeof map === 'object' && map) {
    let valid = pinnedMaps.get(map);
    if (valid === undefined) pinnedMaps.set(map, (valid = checkBeatMap(map)));
    return valid;
  }
  return checkBeatMap(map);
}

// While timing is pinned (one drawn frame, which edits nothing) each beat map is checked once
// instead of on every conversion; the tempo map is pinned alongside.
let pinnedMaps = null;

export function pinTiming(on) {
  pinnedMaps = on ? new WeakMap() : null;
  pinTempoMap(on);
}

function checkBeatMap(map) {
  if (!Array.isArray(map) || map.length < 2) return null;
  let prev = null;
  for (const anchor of map) {
    if (!anchor || !Number.isFinite(anchor.t) || !Number.isFinite(anchor.beat)) return null;
    if (prev && (anchor.t <= prev.t || anchor.beat <= prev.beat)) return null;
    prev = anchor;
  }
  return map;
}

export function hasMap(src) {
  return validBeatMap(src?.beatMap) !== null;
}

export function matched(src) {
  return !!src && !!src.beatmatch && !!src.bpm;
}

export function rateOf(src, beat = 0) {
  return matched(src) ? bpmAt(beat) / src.bpm : 1;
}

// Linear along the anchor pair holding x; a position exactly on an anchor uses the pair ending
// there, and outside the map the first or last pair's line goes on.
function alongMap(map, from, to, x) {
  let lo = 0;
  let hi = map.length - 2;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (x > map[mid + 1][from]) lo = mid + 1;
    else hi = mid;
  }
  return between(map[lo], map[lo + 1], from, to, x);
}

const between = (a, b, from, to, x) => a[to] + ((b[to] - a[to]) * (x - a[from])) / (b[from] - a[from]);

// srcTimeAtBeat of the beats from `first` to `last` in steps of `step`, walking the map once.
export function srcTimesAtBeats(src, first, last, step) {
  const map = validBeatMap(src.beatMap);
  const times = [];
  let i = 0;
  for (let beat = first; beat <= last; beat += step) {
    if (!map) {
      times.push(srcTimeAtBeat(src, beat));
      continue;
    }
    while (i < map.length - 2 && beat > map[i + 1].beat) i++;
    const a = map[i];
    const b = map[i + 1];
    times.push(a.t + ((b.t - a.t) * (beat - a.beat)) / (b.beat - a.beat));
  }
  return times;
}

export function srcBeatAt(src, t) {
  const map = validBeatMap(src.beatMap);
  if (map) return alongMap(map, 't', 'beat', t);
  return ((t - (src.firstBeat ?? 0)) * src.bpm) / 60;
}

export function srcTimeAtBeat(src, beat) {
  const map = validBeatMap(src.beatMap);
  if (map) return alongMap(map, 'beat', 't', beat);
  return (src.firstBeat ?? 0) + (beat * 60) / src.bpm;
}

export function srcBpmAt(src, t) {
  if (!hasMap(src)) return src.bpm;
  return (srcBeatAt(src, t + 0.05) - srcBeatAt(src, t - 0.05)) * 600;
}

export function firstBeatTime(src) {
  if (!hasMap(src)) return src.firstBeat ?? 0;
  return Math.max(0, srcTimeAtBeat(src, Math.ceil(srcBeatAt(src, 0) - 1e-6)));
}

const sourceOf = (clip) => editor.sources.get(clip.sourceId);

export function clipSrcAt(clip, beat) {
  const src = sourceOf(clip);
  if (!matched(src)) return clip.offset + beatToSec(beat) - beatToSec(clip.startBeat);
  return srcTimeAtBeat(src, srcBeatAt(src, clip.offset) + (beat - clip.startBeat));
}

export function clipBeatAt(clip, t) {
  const src = sourceOf(clip);
  if (!matched(src)) return secToBeat(beatToSec(clip.startBeat) + (t - clip.offset));
  return clip.startBeat + srcBeatAt(src, t) - srcBeatAt(src, clip.offset);
}

export function clipLenBeats(clip) {
  return clipBeatAt(clip, clip.offset + clip.length) - clip.startBeat;
}

export function clipEnd(clip) {
  return clip.startBeat + clipLenBeats(clip);
}

export function srcSpanBeats(src, beat, secs) {
  if (!matched(src)) return secToBeat(beatToSec(beat) + secs) - beat;
  const t0 = firstBeatTime(src);
  return srcBeatAt(src, t0 + secs) - srcBeatAt(src, t0);
}
