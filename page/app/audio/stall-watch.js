// A playback whose audio clock stands still plays nothing while the window says it plays: the
// sound server stopped taking sound, or the output broke. The clock is read four times a second
// while playing; once it has stood still for a second the playback is built anew from the beat
// it stalled at, and when it stands still for another second after that, playback stops and
// says why. A clock that moves again clears the record, so a later stall is rebuilt once more.
import { editor } from '../arrange/model.js';
import { playback } from './playback.js';

const CHECK_MS = 250;
export const STALL_MS = 1000;

export const REBUILT_TEXT = 'The sound output stopped — playback was started again';
export const STOPPED_TEXT = 'Playback stopped: the sound output is not playing. Check the output device, then press Play.';

const watch = { timer: null, clock: -1, since: 0, rebuilt: false };

// `now` in milliseconds; answers 'rebuild', 'stop' or null.
export function clockCheck(now) {
  const ctx = playback.actx;
  if (!ctx || !editor.playing || playback.playPending) {
    watch.clock = -1;
    return null;
  }
  if (ctx.currentTime !== watch.clock) {
    if (watch.clock >= 0) watch.rebuilt = false;
    watch.clock = ctx.currentTime;
    watch.since = now;
    return null;
  }
  if (now - watch.since < STALL_MS) return null;
  watch.clock = -1;
  if (watch.rebuilt) return 'stop';
  watch.rebuilt = true;
  return 'rebuild';
}

// `actions` { rebuild, stop } run on a stall; the watch runs, through every restart, until
// `endClockWatch`.
export function startClockWatch(actions) {
  if (watch.timer) return;
  watch.timer = setInterval(() => {
    const action = clockCheck(performance.now());
    if (action) actions[action]();
  }, CHECK_MS);
}

export function endClockWatch() {
  clearInterval(watch.timer);
  Object.assign(watch, { timer: null, clock: -1, rebuilt: false });
}
