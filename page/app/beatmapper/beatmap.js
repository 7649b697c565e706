// The Beatmapper's state and the map it edits: anchors (file seconds and beat numbers, beat 0 the
// first downbeat) read through the same source-timing functions as a file's stored beat map.
import { fmtBpm, fmtTime } from '../arrange/format.js';
import { state } from '../arrange/model.js';
import { clamp } from '../arrange/numbers.js';
import { srcBeatAt, srcTimeAtBeat } from '../arrange/source-timing.js';

export const DEFAULT_GUESS_BPM = 120;
export const DEFAULT_SPAN_SEC = 6;
export const MIN_SPAN_SEC = 0.25;
export const STEADY_TOLERANCE_SEC = 0.008;
const MAX_PROVISIONAL_BARS = 8;

export const bm = {
  src: null,
  buf: null,
  step: 1,
  anchors: [],
  bpm: DEFAULT_GUESS_BPM,
  view: { start: 0, span: DEFAULT_SPAN_SEC },
  cursor: 0,
  play: null,
  drag: null,
  hoverBeat: null,
};

export const byTime = (anchors) => [...anchors].sort((a, b) => a.t - b.t);

function sortedAverageBpm(sorted) {
  const first = sorted[0];
  const last = sorted[sorted.length - 1];
  return (60 * (last.beat - first.beat)) / (last.t - first.t);
}

export const averageBpm = (anchors, guess) => (anchors.length < 2 ? guess : sortedAverageBpm(byTime(anchors)));

export const beatLength = (anchors, guess) => 60 / averageBpm(anchors, guess);

// The map in the shape the source-timing functions read.
export function mapTiming(anchors, guess) {
  if (anchors.length < 2) return { bpm: guess, firstBeat: anchors[0]?.t ?? 0 };
  const beatMap = byTime(anchors);
  return { beatMap, bpm: sortedAverageBpm(beatMap) };
}

export const beatAtTime = (timing, t) => srcBeatAt(timing, t);
export const timeOfBeat = (timing, beat) => srcTimeAtBeat(timing, beat);

// A second anchor for the user to correct: some bars on, and a bar short of the song's end.
export function provisionalAnchor(first, duration, beatLen, beatsPerBar = state.beatsPerBar) {
  const bars = clamp(Math.floor((duration - first.t) / beatLen / beatsPerBar) - 1, 1, MAX_PROVISIONAL_BARS);
  const beats = bars * beatsPerBar;
  return { t: first.t + beats * beatLen, beat: first.beat + beats };
}

// The tempo of each stretch between anchors in time order.
export function sortedStretchTempos(sorted) {
  const tempos = [];
  for (let i = 1; i < sorted.length; i++) tempos.push((60 * (sorted[i].beat - sorted[i - 1].beat)) / (sorted[i].t - sorted[i - 1].t));
  return tempos;
}

export const stretchTempos = (anchors) => sortedStretchTempos(byTime(anchors));

export function infoText(anchors, guess) {
  if (anchors.length < 2) return `Downbeat at ${fmtTime(anchors[0]?.t ?? 0)} · tempo guess ${fmtBpm(guess)} BPM`;
  if (anchors.length === 2) return `Steady tempo: ${fmtBpm(averageBpm(anchors, guess))} BPM`;
  const tempos = stretchTempos(anchors);
  return `Drifting tempo: ${Math.min(...tempos).toFixed(1)}–${Math.max(...tempos).toFixed(1)} BPM · ${anchors.length} bars mapped`;
}

// One anchor per bar of a followed beat path, plus the very last beat followed.
export function barAnchors(path, beatsPerBar = state.beatsPerBar) {
  const anchors = [];
  path.times.forEach((t, i) => {
    const beat = path.first + i;
    if (beat % beatsPerBar === 0 || i === path.times.length - 1) anchors.push({ t, beat });
  });
  return anchors;
}

// Steady: every anchor within the tolerance of the straight line from the first to the last.
export function isSteady(anchors, tolerance = STEADY_TOLERANCE_SEC) {
  const first = anchors[0];
  const last = anchors[anchors.length - 1];
  const len = (last.t - first.t) / (last.beat - first.beat);
  return anchors.every((a) => Math.abs(first.t + (a.beat - first.beat) * len - a.t) <= tolerance);
}

export const endsOnly = (anchors) => [anchors[0], anchors[anchors.length - 1]];

const round5 = (x) => Math.round(x * 1e5) / 1e5;

// What Apply stores: anchors sorted by time, times to 5 decimals, the average tempo to 3.
export function appliedTiming(anchors) {
  const beatMap = byTime(anchors).map((a) => ({ t: round5(a.t), beat: a.beat }));
  const bpm = Math.round(averageBpm(beatMap) * 1000) / 1000;
  return { beatMap, bpm, firstBeat: srcTimeAtBeat({ beatMap, bpm }, 0) };
}

// The shortest shift that puts a clip's downbeats on bar lines, never before beat 0.
export function lineUpShift(fileBeatAtOffset, startBeat, beatsPerBar = state.beatsPerBar) {
  const d = fileBeatAtOffset - startBeat;
  let r = d - beatsPerBar * Math.round(d / beatsPerBar);
  if (startBeat + r < 0) r += beatsPerBar;
  return r;
}

// The view always lies inside the file.
export function placeView(view, start, span, duration) {
  view.span = clamp(span, Math.min(MIN_SPAN_SEC, duration), duration);
  view.start = clamp(start, 0, Math.max(0, duration - view.span));
}
