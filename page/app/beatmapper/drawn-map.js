// The map as the Beatmapper draws and hit-tests it: sorted and checked once, with the tempo of
// each stretch, the time of every bar of the file and which of them are pinned. It is worked out
// again only when the anchors, the tempo guess, the file or the bar length change. Anchors are
// edited in place as well as replaced (dragging the whole grid moves them), so they are compared
// by value with the ones it was made from each time it is asked for.
import { state } from '../arrange/model.js';
import { srcTimesAtBeats } from '../arrange/source-timing.js';
import { beatAtTime, bm, mapTiming, sortedStretchTempos } from './beatmap.js';

let kept = null;

function anchorValues(anchors) {
  const values = new Float64Array(2 * anchors.length);
  for (let i = 0; i < anchors.length; i++) {
    values[2 * i] = anchors[i].t;
    values[2 * i + 1] = anchors[i].beat;
  }
  return values;
}

function sameAnchors(values, anchors) {
  if (values.length !== 2 * anchors.length) return false;
  for (let i = 0; i < anchors.length; i++) {
    if (values[2 * i] !== anchors[i].t || values[2 * i + 1] !== anchors[i].beat) return false;
  }
  return true;
}

const isKept = (buf, bpb) => kept && kept.buf === buf && kept.bpm === bm.bpm && kept.bpb === bpb && sameAnchors(kept.values, bm.anchors);

function workedOut(buf, bpb) {
  const values = anchorValues(bm.anchors);
  const timing = mapTiming(bm.anchors, bm.bpm);
  const sorted = timing.beatMap ?? [...bm.anchors];
  const tempos = sorted.length > 2 ? sortedStretchTempos(sorted) : [];
  // Every bar from the first inside the file to the last beat inside it.
  const firstBeat = Math.ceil(beatAtTime(timing, 0) - 1e-9);
  const lastBeat = Math.floor(beatAtTime(timing, buf.duration) + 1e-9);
  const firstBar = Math.ceil(firstBeat / bpb) * bpb;
  const barTimes = srcTimesAtBeats(timing, firstBar, lastBeat, bpb);
  const pinnedBars = new Uint8Array(barTimes.length);
  for (const a of sorted) {
    const bar = (a.beat - firstBar) / bpb;
    if (bar >= 0 && bar < pinnedBars.length && Number.isInteger(bar)) pinnedBars[bar] = 1;
  }
  return { buf, bpm: bm.bpm, bpb, values, timing, sorted, tempos, firstBar, barTimes, pinnedBars, anchored: null };
}

export function drawnMap() {
  const bpb = state.beatsPerBar;
  if (!isKept(bm.buf, bpb)) kept = workedOut(bm.buf, bpb);
  return kept;
}

const barIndex = (map, beat) => (beat - map.firstBar) / map.bpb;

// The times of the bars from `firstBar` to `last` (a bar's beat, then a beat): read from the
// file's bars, or walked along the map where the range reaches outside the file.
export function barTimesBetween(map, firstBar, last) {
  const from = barIndex(map, firstBar);
  const count = last >= firstBar ? Math.floor((last - firstBar) / map.bpb) + 1 : 0;
  if (from >= 0 && from + count <= map.barTimes.length) return map.barTimes.slice(from, from + count);
  return srcTimesAtBeats(map.timing, firstBar, last, map.bpb);
}

// Whether an anchor sits on the bar starting at `beat`.
export function isPinnedBar(map, beat) {
  const bar = barIndex(map, beat);
  if (bar >= 0 && bar < map.pinnedBars.length) return map.pinnedBars[bar] === 1;
  map.anchored ??= new Set(map.sorted.map((a) => a.beat));
  return map.anchored.has(beat);
}
