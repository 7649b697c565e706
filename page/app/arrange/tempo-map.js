// Timeline beats <-> real seconds through the tempo changes, which either jump or glide
// linearly (ramps). The segments are rebuilt only when the tempo list really changed: every
// conversion compares the list with the copy the segments were built from, so an edit made in
// place never leaves a stale map behind, and the revision counts each rebuild.
import { state } from './model.js';

const RAMP_EPS_BPM = 1e-6;

const memo = { bpm: NaN, list: null, beats: [], bpms: [], ramps: [], segs: [], rev: 0, pinned: false };

function memoCurrent() {
  if (memo.pinned) return true;
  const list = state.tempos;
  if (state.bpm !== memo.bpm || list !== memo.list || list.length !== memo.beats.length) return false;
  const { beats, bpms, ramps } = memo;
  for (let i = 0; i < list.length; i++) {
    const t = list[i];
    if (t.beat !== beats[i] || t.bpm !== bpms[i] || t.ramp !== ramps[i]) return false;
  }
  return true;
}

function rebuild() {
  const list = state.tempos;
  memo.bpm = state.bpm;
  memo.list = list;
  memo.beats = list.map((t) => t.beat);
  memo.bpms = list.map((t) => t.bpm);
  memo.ramps = list.map((t) => t.ramp);
  memo.segs = Object.freeze(buildSegments());
  memo.rev++;
}

function buildSegments() {
  const changes = state.tempos.filter((t) => t.beat > 0).sort((a, b) => a.beat - b.beat);
  const points = [{ beat: 0, bpm: state.bpm, ramp: false }, ...changes];
  const segs = [];
  let sec = 0;
  for (let i = 0; i < points.length; i++) {
    const point = points[i];
    const next = points[i + 1];
    const len = next ? next.beat - point.beat : Infinity;
    // A zero-length segment takes no time and is never looked up, so it never needs to glide.
    const ramp = !!next && !!next.ramp && len > 0 && Math.abs(next.bpm - point.bpm) > RAMP_EPS_BPM;
    const seg = { beat: point.beat, bpm: point.bpm, bpm1: ramp ? next.bpm : point.bpm, len, sec, ramp };
    segs.push(Object.freeze(seg));
    if (next) sec += secIn(seg, len);
  }
  return segs;
}

// Negative offsets extend the segment's start tempo backwards, ramp or not.
function secIn(seg, db) {
  if (!seg.ramp || db <= 0) return (db * 60) / seg.bpm;
  const k = (seg.bpm1 - seg.bpm) / seg.len;
  return (60 / k) * Math.log1p((k * db) / seg.bpm);
}

function beatsIn(seg, dt) {
  if (!seg.ramp || dt <= 0) return (dt * seg.bpm) / 60;
  const k = (seg.bpm1 - seg.bpm) / seg.len;
  return (seg.bpm * Math.expm1((dt * k) / 60)) / k;
}

// The last index whose field is at or before value; 0 when none is.
function lastAtOrBefore(segs, field, value) {
  let lo = 0;
  let hi = segs.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (segs[mid][field] <= value) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

export function tempoSegs() {
  if (!memoCurrent()) rebuild();
  return memo.segs;
}

// While pinned the map is checked once and then trusted: a frame draws thousands of conversions
// and changes no tempo, so checking the list on each of them would only cost time.
export function pinTempoMap(on) {
  memo.pinned = false;
  if (on) tempoSegs();
  memo.pinned = on;
}

// Changes whenever the tempo map does; lets callers cache values derived from it.
export function tempoRevision() {
  tempoSegs();
  return memo.rev;
}

export function segAtBeat(segs, beat) {
  return segs[lastAtOrBefore(segs, 'beat', beat)];
}

export function beatToSec(beat) {
  const seg = segAtBeat(tempoSegs(), beat);
  return seg.sec + secIn(seg, beat - seg.beat);
}

export function secToBeat(sec) {
  const segs = tempoSegs();
  const seg = segs[lastAtOrBefore(segs, 'sec', sec)];
  return seg.beat + beatsIn(seg, sec - seg.sec);
}

export function bpmAt(beat) {
  const seg = segAtBeat(tempoSegs(), beat);
  if (!seg.ramp) return seg.bpm;
  const x = Math.min(1, Math.max(0, (beat - seg.beat) / seg.len));
  return seg.bpm + (seg.bpm1 - seg.bpm) * x;
}

export function spb(beat = 0) {
  return 60 / bpmAt(beat);
}
