// Scheduling a range of beats: every clip portion becomes buffer sources started and stopped
// at exact times of the audio clock, one per constant-speed piece, each through a gain that
// carries the clip's fades and gain line. Joins between pieces crossfade over 10 ms; every real
// start or end of sound gets a ramp of at most 3 ms, so nothing clicks.
import { editor, state } from '../arrange/model.js';
import { beatToSec, secToBeat } from '../arrange/tempo-map.js';
import { clipEnd, clipSrcAt } from '../arrange/source-timing.js';
import { clipGainAt, clipPanAt, envAt, envPoints, hasClipPan } from '../arrange/envelopes.js';
import { trackEnvelopes } from '../arrange/track-envelopes.js';
import { clipCuts, clipPieceAt, pieceJob, pieceRate, pitchRatio } from '../library/stretch-plan.js';
import { reversedBuffer } from '../library/buffers.js';
import { ensureDecoded } from '../library/decoding.js';
import { scheduleAutomation } from './automation.js';
import { feedAutomation } from './automation-feed.js';
import { scheduleClicks } from './clicks.js';
import { playback, stopNodeAt } from './playback.js';

const XFADE = 0.005;
const EDGE_RAMP_S = 0.003;
const STOP_PAD_S = 0.005;
const EVENT_GAP_S = 0.001;
const MIN_SPAN_BEATS = 1e-6;
const UNITY_RATE = 1e-6;
const STRETCH_TOLERANCE = 1e-4;
// a gain this close to the straight line between two others is on it
const ON_LINE = 1e-9;

// The buffer a piece reads, at what playback rate, from where, and how fast it moves through it.
function pieceSource(src, clip, piece, srcOff) {
  let rate = pieceRate(clip, piece);
  if (!rate || Number.isNaN(rate)) rate = 1;
  if (Math.abs(rate - 1) <= UNITY_RATE) rate = 1;
  if (clip.reverse) {
    const offset = src.buffer.duration - (2 * clip.offset + clip.length - srcOff);
    return { buffer: reversedBuffer(src), playbackRate: rate, offset, speed: rate };
  }
  const pr = pitchRatio(clip);
  if ((editor.stretchMode === 'pitch' || pr !== 1) && Math.abs(rate / pr - 1) > STRETCH_TOLERANCE) {
    const job = pieceJob(src, clip, piece);
    const copy = job && src.stretches.get(job.key);
    if (copy) return { buffer: copy.buffer, playbackRate: pr, offset: (srcOff - copy.start) / (rate / pr), speed: pr };
  }
  return { buffer: src.buffer, playbackRate: rate, offset: srcOff, speed: rate };
}

// A clip's plan: what its nodes will do, worked out before any node exists, so that an offline
// render can make them shortly before they sound. `pan` and each piece's `ramps` are flat lists
// of (value, time) pairs.
function planPan(clip, s0, e0, timeOf) {
  const pan = [clipPanAt(clip, s0), timeOf(s0)];
  for (const p of clip.panPts || []) {
    const beat = clip.startBeat + p.r;
    if (beat > s0 && beat < e0) pan.push(clipPanAt(clip, beat), timeOf(beat));
  }
  pan.push(clipPanAt(clip, e0), timeOf(e0));
  return pan;
}

// Whether (v, t) lies on the line from (v0, t0) to (v1, t1), between them.
function onLine(v0, t0, v1, t1, v, t) {
  return t1 > t0 && t >= t0 && t <= t1 && Math.abs(v0 + ((v1 - v0) * (t - t0)) / (t1 - t0) - v) <= ON_LINE;
}

// A linear fade's steps, or a level held over many steps, lie on one straight line: one ramp to
// its end plays them all. The ramps start from `v0` at `t0`.
function straightened(v0, t0, ramps) {
  const kept = [];
  let sv = v0;
  let st = t0;
  for (let i = 2; i < ramps.length; i += 2) {
    const [v, t] = [ramps[i - 2], ramps[i - 1]];
    if (onLine(sv, st, ramps[i], ramps[i + 1], v, t)) continue;
    kept.push(v, t);
    [sv, st] = [v, t];
  }
  kept.push(ramps[ramps.length - 2], ramps[ramps.length - 1]);
  return kept;
}

function planClip(clip, src, env, s0, e0, range) {
  const { timeOf, afterSec } = range;
  const cuts = clipCuts(clip);
  const bounds = [s0, ...cuts.filter((c) => c > s0 + MIN_SPAN_BEATS && c < e0 - MIN_SPAN_BEATS), e0];
  const at = (beat) => envAt(clip, env, beat) * clipGainAt(clip, beat);
  const pieces = [];
  for (let i = 0; i + 1 < bounds.length; i++) {
    const s = bounds[i];
    const e = bounds[i + 1];
    const first = i === 0;
    const last = i + 2 === bounds.length;
    const srcOff = clipSrcAt(clip, s);
    const { buffer, playbackRate, offset, speed } = pieceSource(src, clip, clipPieceAt(clip, (s + e) / 2, cuts), srcOff);
    const t0 = timeOf(s);
    const t1 = timeOf(e);
    const f = Math.min(EDGE_RAMP_S, (t1 - t0) / 2);
    const xIn = first ? 0 : XFADE;
    const xOut = last ? 0 : XFADE;
    const ramps = first ? [at(afterSec(s, f)), t0 + f] : [at(s), t0 + xIn];
    const m = Math.max(f, XFADE) + EVENT_GAP_S;
    for (const beat of envPoints(clip, env, afterSec(s, m), afterSec(e, -m))) ramps.push(at(beat), timeOf(beat));
    if (last) ramps.push(at(afterSec(e, -f)), t1 - f, 0, t1);
    else ramps.push(at(e), t1 - xOut, 0, t1 + xOut);
    const from = t0 - xIn;
    pieces.push({ buffer, playbackRate, from, offset: Math.max(0, offset - xIn * speed), stop: t1 + xOut + STOP_PAD_S,
      ramps: straightened(0, from, ramps) });
  }
  return { pan: hasClipPan(clip) ? planPan(clip, s0, e0, timeOf) : null, pieces, from: pieces[0].from, stop: pieces.at(-1).stop };
}

function rampsOnto(param, ramps, when) {
  for (let i = 0; i < ramps.length; i += 2) param.linearRampToValueAtTime(ramps[i], when + ramps[i + 1]);
}

// The clip's nodes: a panner of its own where it has a pan, and per piece a source through a
// gain, its times from `when`. Returns the nodes connected to the track, for an offline render to
// take out once played.
export function startClip(ctx, plan, out, when) {
  let dest = plan.dest;
  const outlets = [];
  if (plan.pan) {
    const panner = ctx.createStereoPanner();
    panner.pan.setValueAtTime(plan.pan[0], when + plan.pan[1]);
    rampsOnto(panner.pan, plan.pan.slice(2), when);
    panner.connect(dest);
    outlets.push(panner);
    dest = panner;
  }
  for (const piece of plan.pieces) {
    const g = ctx.createGain();
    // Silent also before the first event, should the source start a sample earlier than it.
    g.gain.value = 0;
    g.gain.setValueAtTime(0, when + piece.from);
    rampsOnto(g.gain, piece.ramps, when);
    const node = ctx.createBufferSource();
    node.buffer = piece.buffer;
    if (piece.playbackRate !== 1) node.playbackRate.value = piece.playbackRate;
    node.connect(g);
    g.connect(dest);
    node.start(Math.max(when + piece.from, ctx.currentTime), piece.offset);
    stopNodeAt(node, when + piece.stop);
    out.push(node);
    if (!plan.pan) outlets.push(g);
  }
  return outlets;
}

// Every edit rebuilds the graph (through a restart), so what one graph's passes share about the
// clips (where they end, their envelopes, the plans of a range) is worked out once per graph, not
// once per loop pass. A range with a clip still decoding is planned anew, so that the clip is
// heard from the next pass.
const clipFacts = new WeakMap();

function factsFor(nodes) {
  let facts = clipFacts.get(nodes);
  if (!facts || facts.clips !== state.clips || facts.count !== state.clips.length) {
    facts = { clips: state.clips, count: state.clips.length, ends: new Map(), envelopes: null, ranges: new Map() };
    clipFacts.set(nodes, facts);
  }
  return facts;
}

// Times from beat a: every clip portion between beats a and b as a plan with the track input it
// goes to, in the order they start (so that the first to sound are made first), clips that start
// together in the clips' order.
export function planRange(nodes, a, b) {
  const facts = factsFor(nodes);
  const key = `${a}:${b}`;
  const known = facts.ranges.get(key);
  if (known) return known;
  const timeOf = rangeClock(a, 0);
  const afterSec = (beat, s) => secToBeat(beatToSec(beat) + s);
  const range = { timeOf, afterSec };
  const plans = [];
  let decoding = false;
  for (const clip of state.clips) {
    const src = editor.sources.get(clip.sourceId);
    const trackNodes = nodes.get(clip.trackId);
    if (!src || !trackNodes) continue;
    if (!src.buffer) {
      decoding = true;
      ensureDecoded(src).catch(() => {});
      continue;
    }
    if (clip.startBeat >= b - MIN_SPAN_BEATS) continue;
    let end = facts.ends.get(clip);
    if (end === undefined) facts.ends.set(clip, (end = clipEnd(clip)));
    const s0 = Math.max(clip.startBeat, a);
    const e0 = Math.min(end, b);
    if (e0 - s0 <= MIN_SPAN_BEATS) continue;
    facts.envelopes ??= trackEnvelopes(state.clips);
    plans.push({ dest: trackNodes.in, ...planClip(clip, src, facts.envelopes.get(clip), s0, e0, range) });
  }
  plans.sort((x, y) => x.from - y.from);
  if (!decoding) facts.ranges.set(key, plans);
  return plans;
}

// Beat a sounds at audio time `when`.
export function rangeClock(a, when) {
  const secA = beatToSec(a);
  return (beat) => when + (beatToSec(beat) - secA);
}

// The lines go first: they start at `when` whatever clip sounds first.
export function scheduleRange(ctx, nodes, a, b, when, out) {
  const timeOf = rangeClock(a, when);
  const live = ctx === playback.actx;
  if (live) feedAutomation(ctx, nodes, a, b, timeOf);
  else scheduleAutomation(nodes, a, b, timeOf);
  for (const plan of planRange(nodes, a, b)) startClip(ctx, plan, out, when);
  if (live && editor.metronomeOn) scheduleClicks(ctx, a, b, timeOf);
}
