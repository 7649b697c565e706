// A track's effects record: defaults, completion of older records, the DJ filter's law and
// how long the effects ring on after the last clip.
import { state } from './model.js';
import { clamp } from './numbers.js';
import { RANGES, rangedCopy } from './ranges.js';
import { spb } from './tempo-map.js';

export const EQ_BASS_HZ = 150;
export const EQ_TREBLE_HZ = 5000;
const ECHO_TAIL_MAX_S = 15;
const ECHO_FEEDBACK_MAX = 0.95;
const REVERB_TAIL_PAD_S = 0.1;

export const ECHO_TIMES = [
  { beats: 0.25, label: '1/16' },
  { beats: 0.5, label: '1/8' },
  { beats: 0.75, label: '1/8 dotted' },
  { beats: 1, label: '1/4 (1 beat)' },
  { beats: 1.5, label: '1/4 dotted' },
  { beats: 2, label: '1/2 (2 beats)' },
  { beats: 4, label: '1 bar' },
];

export function defaultFx() {
  return {
    eq: { bass: 0, treble: 0 },
    filter: 0,
    echo: { on: false, time: 0.75, feedback: 0.4, mix: 0.35 },
    reverb: { on: false, size: 2.5, mix: 0.3 },
    vocal: { preset: 'off', amount: 1 },
  };
}

// Older projects lack parts of the record; they are filled in where they are missing.
export function fxOf(track) {
  if (!track.fx) track.fx = defaultFx();
  const fx = track.fx;
  if (!fx.eq) fx.eq = { bass: 0, treble: 0 };
  if (fx.filter == null) fx.filter = 0;
  if (!fx.vocal) fx.vocal = { preset: 'off', amount: 1 };
  return fx;
}

// The track's effects as the audio graph takes them: every number within its range.
export const fxSettings = (track) => rangedCopy(fxOf(track), RANGES.fx, defaultFx());

export function fxActive(track) {
  const fx = track.fx;
  if (!fx) return false;
  return !!(fx.echo?.on || fx.reverb?.on || (fx.filter ?? 0) !== 0 || (fx.eq?.bass ?? 0) !== 0 ||
    (fx.eq?.treble ?? 0) !== 0 || (fx.vocal && fx.vocal.preset !== 'off'));
}

// Below the centre the low-pass closes to nyq/1024, above it the high-pass opens to ~14.5 kHz.
export function filterFreqs(f, nyq = 22050) {
  const x = clamp(f || 0, -1, 1);
  return { lp: x < 0 ? nyq * 2 ** (10 * x) : nyq, hp: x > 0 ? 20 * 2 ** (9.5 * x) : 0 };
}

export function fmtFilter(f) {
  if (Math.abs(f) < 0.005) return 'Off';
  return `${f < 0 ? 'Low-pass' : 'High-pass'} ${Math.round(Math.abs(f) * 100)}%`;
}

// Seconds until the echo's repeats have fallen by 60 dB.
function echoDecay(echo) {
  if (!echo?.on || !(echo.feedback > 0)) return 0;
  const repeats = Math.log(0.001) / Math.log(Math.min(ECHO_FEEDBACK_MAX, echo.feedback));
  return (repeats + 1) * echo.time * spb(0);
}

const reverbTail = (fx) => (fx.reverb?.on ? fx.reverb.size + REVERB_TAIL_PAD_S : 0);

// How long the track's effects still sound after their input: the reverb's impulse, and the
// echo until its repeats have fallen by 60 dB, however long that is.
export function effectMemory(track) {
  if (!track.fx) return 0;
  const fx = rangedCopy(track.fx, RANGES.fx, defaultFx());
  return Math.max(reverbTail(fx), echoDecay(fx.echo));
}

// Muted tracks count too: unmuting one while playing must not cut its tail short.
export function fxTail() {
  let tail = 0;
  for (const track of state.tracks) {
    if (!track.fx) continue;
    const fx = rangedCopy(track.fx, RANGES.fx, defaultFx());
    tail = Math.max(tail, reverbTail(fx), Math.min(ECHO_TAIL_MAX_S, echoDecay(fx.echo)));
  }
  return tail;
}
