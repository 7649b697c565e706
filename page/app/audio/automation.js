// Automation lines: the parameters a track's lines can drive, their values along the
// timeline, and how a line is laid onto the audio parameters as ramps.
import { state } from '../arrange/model.js';
import { RANGES, inRange } from '../arrange/ranges.js';
import { fmtDb, fmtPan } from '../ui/levels.js';
import { filterFreqs, fmtFilter, fxOf } from '../arrange/fx-record.js';

const signedDb = (v) => `${v > 0 ? '+' : ''}${v.toFixed(1)} dB`;
const percent = (v) => `${Math.round(v * 100)}%`;
const MIN_SPAN_BEATS = 1e-9;
const FILTER_STEPS_PER_BEAT = 4;

const param = (key, label, color, fmt, base) => ({ label, ...RANGES.automation[key], color, fmt, base });

export const ENV_PARAMS = {
  volume: param('volume', 'Volume', '#7ddc6f', fmtDb, () => 1),
  pan: param('pan', 'Pan', '#4fe0d0', fmtPan, (t) => t.pan ?? 0),
  filter: param('filter', 'Filter', '#ff8a3d', fmtFilter, (t) => fxOf(t).filter),
  bass: param('bass', 'Bass', '#c792ff', signedDb, (t) => fxOf(t).eq.bass),
  treble: param('treble', 'Treble', '#ffd84f', signedDb, (t) => fxOf(t).eq.treble),
  echo: param('echo', 'Echo amount', '#4fb3ff', percent, (t) => fxOf(t).echo.mix),
  reverb: param('reverb', 'Reverb amount', '#ff5f8a', percent, (t) => fxOf(t).reverb.mix),
};

export function autoPoints(track, param) {
  return track.env?.[param] || [];
}

export function hasEnv(track, param) {
  return autoPoints(track, param).length > 0;
}

export function envValueAt(track, param, b) {
  const pts = autoPoints(track, param);
  if (!pts.length) return ENV_PARAMS[param].base(track);
  if (b <= pts[0].beat) return pts[0].v;
  const last = pts[pts.length - 1];
  if (b >= last.beat) return last.v;
  let lo = 0;
  let hi = pts.length - 1;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (pts[mid].beat <= b) lo = mid;
    else hi = mid;
  }
  const p = pts[lo];
  const q = pts[hi];
  return p.v + ((q.v - p.v) * (b - p.beat)) / Math.max(MIN_SPAN_BEATS, q.beat - p.beat);
}

// Volume is drawn on a fader-like curve that puts unity at about 0.82 of the lane's height.
export function envNorm(param, v) {
  const { min, max } = ENV_PARAMS[param];
  if (param === 'volume') return Math.sqrt(Math.max(0, v) / max);
  return (v - min) / (max - min);
}

export function envDenorm(param, n) {
  const { min, max } = ENV_PARAMS[param];
  const x = Math.min(1, Math.max(0, n));
  return param === 'volume' ? x * x * max : min + x * (max - min);
}

const asIs = (v) => v;

// Pairs of (audio parameter, line value -> parameter value) on one track's nodes.
export function envTargets(nodes, param) {
  switch (param) {
    case 'volume':
      return [[nodes.autoG.gain, asIs]];
    case 'pan':
      return [[nodes.p.pan, asIs]];
    case 'filter': {
      const nyq = nodes.lp.context.sampleRate / 2;
      return [[nodes.lp.frequency, (v) => filterFreqs(v, nyq).lp], [nodes.hp.frequency, (v) => filterFreqs(v, nyq).hp]];
    }
    case 'bass':
      return [[nodes.bass.gain, asIs]];
    case 'treble':
      return [[nodes.treble.gain, asIs]];
    case 'echo':
      return nodes.echo ? [[nodes.echo.wet.gain, asIs]] : [];
    case 'reverb':
      return nodes.rev ? [[nodes.rev.wet.gain, asIs]] : [];
    default:
      return [];
  }
}

// The beats of a pass over beats a to b that a ramp ends on, those in (from, to] only: b, the
// points between a and b and, as the cut-off follows its line exponentially, every quarter beat
// of a filter sweep.
function rampBeats(track, param, a, b, from, to) {
  const beats = [];
  const within = (beat) => beat > from && beat <= to;
  if (within(b)) beats.push(b);
  for (const p of autoPoints(track, param)) if (p.beat > a && p.beat < b && within(p.beat)) beats.push(p.beat);
  if (param === 'filter') {
    const first = Math.max(Math.ceil(FILTER_STEPS_PER_BEAT * a), Math.floor(FILTER_STEPS_PER_BEAT * from) + 1);
    for (let q = first; q / FILTER_STEPS_PER_BEAT < b && q / FILTER_STEPS_PER_BEAT <= to; q++) beats.push(q / FILTER_STEPS_PER_BEAT);
  }
  beats.sort((x, y) => x - y);
  return beats.filter((beat, i) => i === 0 || beat !== beats[i - 1]);
}

// The first beat at or after `beat` that a pass over beats a to b ramps to (b at the latest).
function nextRampBeat(track, param, a, b, beat) {
  let next = b;
  for (const p of autoPoints(track, param)) if (p.beat > a && p.beat >= beat && p.beat < next) next = p.beat;
  if (param !== 'filter') return next;
  const quarter = Math.max(Math.ceil(FILTER_STEPS_PER_BEAT * a), Math.ceil(FILTER_STEPS_PER_BEAT * beat)) / FILTER_STEPS_PER_BEAT;
  return Math.min(next, quarter);
}

// Every beat a pass over beats a to b sets or ramps a line's parameters to, in order.
export function automationBeats(track, param, a, b) {
  return [a, ...rampBeats(track, param, a, b, a, b)];
}

// Lays a pass over beats a to b (`timeOf` its clock; `laid` records how far each line is laid) as
// far as beat `to`: a line not laid yet is set at the pass's start, then ramps on up to the first
// beat it ramps to at or after `to` (a linear ramp heads for its end from its start, so the ramp
// through `to` is laid whole). Laid so bit by bit, a pass gets the very events it gets laid whole.
// Every graph is new when it starts playing, and a loop's next pass is laid while the pass before
// it still plays, its last ramp ending where the new pass begins: a pass only adds its events,
// so that nothing still to be heard is taken away.
export function layAutomation(nodesByTrack, { a, b, timeOf, laid }, to) {
  for (const track of state.tracks) {
    const nodes = nodesByTrack.get(track.id);
    if (!nodes || !track.env) continue;
    for (const param of Object.keys(ENV_PARAMS)) {
      if (!hasEnv(track, param)) continue;
      const key = `${track.id}:${param}`;
      const from = laid.get(key);
      const until = nextRampBeat(track, param, a, b, to);
      if (from !== undefined && until <= from) continue;
      laid.set(key, until);
      const value = (beat) => inRange(ENV_PARAMS[param], envValueAt(track, param, beat));
      const beats = rampBeats(track, param, a, b, from ?? a, until);
      const values = beats.map(value);
      for (const [target, map] of envTargets(nodes, param)) {
        if (from === undefined) target.setValueAtTime(map(value(a)), timeOf(a));
        beats.forEach((beat, i) => target.linearRampToValueAtTime(map(values[i]), timeOf(beat)));
      }
    }
  }
}

// A new record of how far a pass's lines are laid, for layAutomation.
export const automationPass = (a, b, timeOf) => ({ a, b, timeOf, laid: new Map() });

export function scheduleAutomation(nodesByTrack, a, b, timeOf) {
  layAutomation(nodesByTrack, automationPass(a, b, timeOf), b);
}
