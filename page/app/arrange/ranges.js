// The range of every number the arrangement, its view and its sources hold, laid out as the
// project document is: what the controls can set, or what the model allows where no control
// sets it. Project files are read through it, and the audio graph's setters pass every value
// through it, so that neither a damaged file nor a controller can drive a parameter outside it.
const GAIN_12_DB = 10 ** (12 / 20);
const GAIN_6_DB = 10 ** (6 / 20);
// No arrangement runs longer than a day, even at the fastest tempo.
const LONGEST_S = 24 * 3600;
const LAST_BEAT = (LONGEST_S * 300) / 60;

const span = (min, max, integer = false) => ({ min, max, integer });
const BEATS = span(0, LAST_BEAT);
const SECONDS = span(0, LONGEST_S);
const FILE_TIME = span(-LONGEST_S, LONGEST_S);
const TEMPO = span(40, 300);
const FILE_TEMPO = span(20, 400);
const PAN = span(-1, 1);
const FILTER = span(-1, 1);
const TONE = span(-15, 15);
const UNIT = span(0, 1);
const CLIP_GAIN = span(0, GAIN_12_DB);
const MAX_TIME_ZOOM = 600;

export const RANGES = {
  project: { bpm: TEMPO, beatsPerBar: span(1, 32, true) },
  track: { height: span(48, 360, true), volume: span(0, GAIN_12_DB), pan: PAN },
  fx: {
    eq: { bass: TONE, treble: TONE },
    filter: FILTER,
    echo: { time: span(0.25, 4), feedback: span(0, 0.9), mix: UNIT },
    reverb: { size: span(0.3, 8), mix: UNIT },
    vocal: { amount: UNIT },
  },
  // the values of each automation line, by parameter
  automation: { volume: span(0, 1.5), pan: PAN, filter: FILTER, bass: TONE, treble: TONE, echo: UNIT, reverb: UNIT },
  automationPoint: { beat: BEATS },
  clip: { startBeat: BEATS, offset: SECONDS, length: SECONDS, gain: CLIP_GAIN, pitch: span(-12, 12, true),
    fadeIn: BEATS, fadeOut: BEATS, pan: PAN },
  gainPoint: { r: BEATS, v: CLIP_GAIN },
  panPoint: { r: BEATS, v: PAN },
  tempoChange: { beat: BEATS, bpm: TEMPO },
  marker: { beat: BEATS },
  region: { beat: BEATS, endBeat: BEATS },
  master: { volume: span(0, GAIN_6_DB) },
  view: {
    pxPerBeat: span(0.02, MAX_TIME_ZOOM), scrollX: span(0, LAST_BEAT * MAX_TIME_ZOOM), scrollY: span(0, 1e7),
    playhead: BEATS, metronomeVol: UNIT,
    loop: { start: BEATS, end: BEATS },
    timeSelection: { anchor: BEATS, start: BEATS, end: BEATS },
  },
  source: { bpm: FILE_TEMPO, detectedBpm: span(0, 400), firstBeat: FILE_TIME, detectedFirstBeat: FILE_TIME, markA: FILE_TIME,
    duration: SECONDS, size: span(0, Number.MAX_SAFE_INTEGER), lastModified: span(0, Number.MAX_SAFE_INTEGER) },
  beatAnchor: { t: FILE_TIME, beat: span(-LAST_BEAT, LAST_BEAT) },
};

// `value` within `range`, or `fallback` when it is not a finite number.
export function inRange(range, value, fallback = range.min) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  const within = Math.min(range.max, Math.max(range.min, value));
  return range.integer ? Math.round(within) : within;
}

// A copy of `record` with every number of `ranges` within its range; one that is not a finite
// number takes its value in `defaults`. Keys the ranges do not name are copied as they are.
export function rangedCopy(record, ranges, defaults) {
  const out = { ...record };
  for (const [key, range] of Object.entries(ranges)) {
    out[key] = 'min' in range ? inRange(range, record?.[key], defaults[key]) : rangedCopy(record?.[key], range, defaults[key]);
  }
  return out;
}
