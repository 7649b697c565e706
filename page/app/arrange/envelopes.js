// A clip's loudness over time (fades, automatic crossfades, the gain line) and its pan line,
// as values that drawing and playback both read.
import { state } from './model.js';
import { clipEnd, clipLenBeats } from './source-timing.js';
import { clamp } from './numbers.js';

export const CURVES = {
  fast: { label: 'Fast', fn: (x) => 1 - (1 - x) ** 3 },
  linear: { label: 'Linear', fn: (x) => x },
  slow: { label: 'Slow', fn: (x) => x ** 3 },
  smooth: { label: 'Smooth (S-curve)', fn: (x) => 0.5 - 0.5 * Math.cos(Math.PI * x) },
  sharp: {
    label: 'Sharp',
    fn: (x) => {
      const u = 2 * x - 1;
      return 0.5 + 0.5 * Math.sign(u) * Math.abs(u) ** 3;
    },
  },
};

const FADE_STEPS = 24;
const SAME_R = 1e-9;

export function curveFn(name) {
  return (Object.hasOwn(CURVES, name) ? CURVES[name] : CURVES.linear).fn;
}

// Where clips on one track overlap, the earlier fades out and the later fades in over the overlap
// with S-curves that add up to full gain; a longer manual fade keeps its own length and shape.
export function clipEnvelope(clip) {
  const len = clipLenBeats(clip);
  const cs = clip.startBeat;
  const ce = cs + len;
  let autoIn = 0;
  let autoOut = 0;
  for (const other of state.clips) {
    if (other === clip || other.trackId !== clip.trackId) continue;
    const os = other.startBeat;
    const oe = clipEnd(other);
    if (os < cs && oe > cs && oe <= ce) autoIn = Math.max(autoIn, oe - cs);
    if (os > cs && os < ce && oe >= ce) autoOut = Math.max(autoOut, ce - os);
  }
  return envelopeFrom(clip, len, autoIn, autoOut);
}

// The envelope once the automatic cross-fade lengths are known (a batch over a whole track finds
// them without comparing every pair of clips).
export function envelopeFrom(clip, len, autoIn, autoOut) {
  const manualIn = clip.fadeIn || 0;
  const manualOut = clip.fadeOut || 0;
  const fi = clamp(Math.max(manualIn, autoIn), 0, len);
  const fo = clamp(Math.max(manualOut, autoOut), 0, len - fi);
  const isAutoIn = autoIn > manualIn;
  const isAutoOut = autoOut > manualOut;
  return {
    len,
    fi,
    fo,
    inCurve: isAutoIn ? 'smooth' : clip.fadeInCurve,
    outCurve: isAutoOut ? 'smooth' : clip.fadeOutCurve,
    autoIn: isAutoIn,
    autoOut: isAutoOut,
  };
}

export function envAt(clip, env, beat) {
  const r = beat - clip.startBeat;
  // Every shape starts from silence, and so does the clip outside its own span.
  if (r < 0 || r > env.len) return 0;
  let v = 1;
  if (env.fi > 0 && r < env.fi) v = curveFn(env.inCurve)(Math.max(0, r / env.fi));
  if (env.fo > 0 && r > env.len - env.fo) {
    v = Math.min(v, curveFn(env.outCurve)(Math.max(0, (env.len - r) / env.fo)));
  }
  return clamp(v, 0, 1);
}

// The beats between a and b at which playback sets the clip's gain, ramping linearly between.
export function envPoints(clip, env, a, b) {
  const cs = clip.startBeat;
  const ce = cs + env.len;
  const beats = [];
  if (env.fi > 0) for (let i = 1; i <= FADE_STEPS; i++) beats.push(cs + (env.fi * i) / FADE_STEPS);
  if (env.fo > 0) for (let i = 0; i < FADE_STEPS; i++) beats.push(ce - env.fo + (env.fo * i) / FADE_STEPS);
  for (const p of clip.gainPts || []) beats.push(cs + p.r);
  return beats.filter((x) => x > a && x < b).sort((x, y) => x - y);
}

// The line's value r beats into the clip: level before the first and after the last point,
// straight between; where points share a position the later point's value holds.
export function ptsValueAt(pts, r, fallback) {
  if (!pts || !pts.length) return fallback;
  let lo = 0;
  let hi = pts.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (pts[mid].r > r) hi = mid;
    else lo = mid + 1;
  }
  if (lo === 0) return pts[0].v;
  if (lo === pts.length) return pts[pts.length - 1].v;
  const a = pts[lo - 1];
  const b = pts[lo];
  if (b.r - a.r < SAME_R) return b.v;
  return a.v + ((b.v - a.v) * (r - a.r)) / (b.r - a.r);
}

export function clipGainAt(clip, beat) {
  return clip.gain * ptsValueAt(clip.gainPts, beat - clip.startBeat, 1);
}

export function clipPanAt(clip, beat) {
  return clamp(ptsValueAt(clip.panPts, beat - clip.startBeat, clip.pan || 0), -1, 1);
}

export function hasClipPan(clip) {
  return !!(clip.panPts && clip.panPts.length) || !!clip.pan;
}

// Both halves keep the value heard at the cut, so a split clip sounds as before.
export function splitPts(pts, r) {
  if (!pts || !pts.length) return [pts, pts];
  const v = ptsValueAt(pts, r, 0);
  const left = pts.filter((p) => p.r < r);
  left.push({ r, v });
  const right = [{ r: 0, v }];
  for (const p of pts) if (p.r > r) right.push({ r: p.r - r, v: p.v });
  return [left, right];
}
