// Which time-stretched copies a file needs: clips are cut into constant-speed pieces (at tempo
// changes, inside ramps one beat at a time, and at a drifting file's beat-map anchors), and
// each piece that does not play at its file's own speed gets a job. Steady passages share one
// whole-file copy per rate; ramps and drifting files get a short copy per piece.
import { editor, state } from '../arrange/model.js';
import { beatToSec, segAtBeat, tempoSegs } from '../arrange/tempo-map.js';
import { clipBeatAt, clipEnd, clipSrcAt, hasMap, matched } from '../arrange/source-timing.js';
import { stretchFits } from '../../dsp-analysis.js';

export const RAMP_STEP = 1;
export const PIECE_PAD = 0.15;
const UNITY_TOLERANCE = 0.0001;
const CUT_REACH = 1e-9;
const CUT_MERGE = 1e-6;

export const rateKey = (rate) => rate.toFixed(4);

// Constant-speed pieces of every ramp overlapping beats a..b: half a beat first, then whole
// beats, the last ending at the ramp's end, so that the joins fall between the beats.
export function rampPieces(a, b) {
  const pieces = [];
  for (const seg of tempoSegs()) {
    const end = seg.beat + seg.len;
    if (!seg.ramp || end <= a || seg.beat >= b) continue;
    let gs = seg.beat;
    let ge = Math.min(end, gs + RAMP_STEP / 2);
    while (gs < end) {
      if (ge > a && gs < b) pieces.push({ gs, ge });
      gs = ge;
      ge = Math.min(end, gs + RAMP_STEP);
    }
  }
  return pieces;
}

export const drifting = (src) => hasMap(src) && src.beatMap.length > 2;

export function clipCuts(clip) {
  const start = clip.startBeat;
  const end = clipEnd(clip);
  const cuts = [start, end];
  const src = editor.sources.get(clip.sourceId);
  if (matched(src)) {
    for (const change of state.tempos) cuts.push(change.beat);
    for (const piece of rampPieces(start, end)) cuts.push(piece.gs, piece.ge);
    if (drifting(src)) for (const anchor of src.beatMap) cuts.push(clipBeatAt(clip, anchor.t));
  }
  const sorted = cuts.filter((b) => b >= start - CUT_REACH && b <= end + CUT_REACH).sort((x, y) => x - y);
  const kept = [];
  for (const b of sorted) if (!kept.length || b - kept[kept.length - 1] > CUT_MERGE) kept.push(b);
  return kept;
}

// The same piece whatever beat playback starts from, so each piece has one speed and one copy.
export function clipPieceAt(clip, beat, cuts = clipCuts(clip)) {
  if (cuts.length < 2) return { gs: cuts[0], ge: cuts[0] };
  for (let i = 0; i + 1 < cuts.length; i++) if (cuts[i + 1] > beat) return { gs: cuts[i], ge: cuts[i + 1] };
  return { gs: cuts[cuts.length - 2], ge: cuts[cuts.length - 1] };
}

export function pieceRate(clip, piece) {
  return (clipSrcAt(clip, piece.ge) - clipSrcAt(clip, piece.gs)) / (beatToSec(piece.ge) - beatToSec(piece.gs));
}

export const pitchRatio = (clip) => 2 ** ((clip.pitch || 0) / 12);

export function needsOwnCopy(src, piece) {
  return drifting(src) || segAtBeat(tempoSegs(), (piece.gs + piece.ge) / 2).ramp;
}

// The copy the piece plays from, or null when it plays the file itself (its rate is 1, or not
// finite) or when the copy would not fit the stretch's memory budget (it then plays resampled).
export function pieceJob(src, clip, piece) {
  const rate = pieceRate(clip, piece) / pitchRatio(clip);
  if (!Number.isFinite(rate) || Math.abs(rate - 1) <= UNITY_TOLERANCE) return null;
  let job;
  if (!needsOwnCopy(src, piece)) {
    job = { key: rateKey(rate), rate, start: 0, end: Infinity };
  } else {
    const start = Math.max(0, clipSrcAt(clip, piece.gs) - PIECE_PAD);
    let end = clipSrcAt(clip, piece.ge) + PIECE_PAD;
    if (src.duration != null) end = Math.min(end, src.duration);
    if (!(end > start)) return null;
    job = { key: `${rateKey(rate)}@${start.toFixed(3)}`, rate, start, end };
  }
  return fits(src, job) ? job : null;
}

function fits(src, job) {
  const buffer = src.buffer;
  if (!buffer) return true;
  const frames = Math.min(buffer.length, (job.end - job.start) * buffer.sampleRate);
  return stretchFits(buffer.numberOfChannels, Math.ceil(frames), job.rate);
}

export function neededJobs(src) {
  if (!src.buffer) return [];
  const jobs = new Map();
  for (const clip of state.clips) {
    if (clip.sourceId !== src.id || clip.reverse) continue;
    if (editor.stretchMode !== 'pitch' && !clip.pitch) continue;
    const cuts = clipCuts(clip);
    for (let i = 0; i + 1 < cuts.length; i++) {
      const job = pieceJob(src, clip, { gs: cuts[i], ge: cuts[i + 1] });
      if (job) jobs.set(job.key, job);
    }
  }
  return [...jobs.values()];
}

// True while some copy the file needs is not made yet (the timeline marks such clips).
export function stretchPendingFor(src) {
  return neededJobs(src).some((job) => !src.stretches.has(job.key));
}
