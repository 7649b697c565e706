// Metronome and count-in clicks: short sine blips straight into the live output, past the
// master volume, limiter and meters, so they are heard but never exported. The metronome's
// clicks are made a bounded window ahead of the audio clock, topped up by a timer, so that a
// long arrangement starts at once and never holds a node per beat of it.
import { editor, state } from '../arrange/model.js';
import { mod } from '../arrange/numbers.js';
import { RANGES, inRange } from '../arrange/ranges.js';
import { hasPlayed, playback, stopNodeAt } from './playback.js';

const HIGH_HZ = 1760;
const LOW_HZ = 1175;
const ATTACK_S = 0.002;
const DECAY_S = 0.06;
const LENGTH_S = 0.07;
const FLOOR = 0.0005;
const BEAT_EPS = 1e-6;
// How far ahead of the audio clock clicks exist, and how often more are made: a tick that comes
// late by most of the window still finds its clicks made.
export const CLICK_AHEAD_S = 1;
const CLICK_TICK_MS = 100;

// The ranges whose clicks are still to be made, and the clicks made that have not played yet.
const feed = { ctx: null, ranges: [], made: [], timer: null };

function click(ctx, t, hz, peak, out) {
  const osc = ctx.createOscillator();
  osc.frequency.value = hz;
  const g = ctx.createGain();
  g.gain.setValueAtTime(0, t);
  g.gain.linearRampToValueAtTime(peak, t + ATTACK_S);
  g.gain.exponentialRampToValueAtTime(FLOOR, t + DECAY_S);
  osc.connect(g);
  g.connect(playback.master);
  osc.start(t);
  stopNodeAt(osc, t + LENGTH_S);
  out.push(osc);
}

// Makes the clicks due within the window; a click whose time has passed (the page was held up)
// is left out rather than heard late.
export function topUpClicks() {
  const ctx = feed.ctx;
  if (!ctx) return;
  const now = ctx.currentTime;
  feed.made = feed.made.filter((osc) => !hasPlayed(osc, now));
  const volume = inRange(RANGES.view.metronomeVol, editor.metronomeVol);
  for (const range of feed.ranges) {
    for (; range.next < range.end - BEAT_EPS; range.next++) {
      const t = range.timeOf(range.next);
      if (t > now + CLICK_AHEAD_S) break;
      if (t < now) continue;
      const down = mod(range.next, state.beatsPerBar) === 0;
      click(ctx, t, down ? HIGH_HZ : LOW_HZ, volume * (down ? 0.5 : 0.32), feed.made);
    }
  }
  feed.ranges = feed.ranges.filter((range) => range.next < range.end - BEAT_EPS);
}

// The clicks of the beats from a up to b, at the times `timeOf` gives.
export function scheduleClicks(ctx, a, b, timeOf) {
  feed.ctx = ctx;
  feed.ranges.push({ next: Math.ceil(a - BEAT_EPS), end: b, timeOf });
  topUpClicks();
  feed.timer ??= setInterval(topUpClicks, CLICK_TICK_MS);
}

// Silences the clicks made and forgets the ones to come.
export function stopClicks() {
  clearInterval(feed.timer);
  feed.timer = null;
  for (const osc of feed.made) {
    try {
      osc.stop();
    } catch {
      // never started: nothing to stop
    }
  }
  feed.made = [];
  feed.ranges = [];
}

export function countInClicks(ctx, start, beats, interval, out) {
  for (let i = 0; i < beats; i++) {
    const down = i % state.beatsPerBar === 0;
    click(ctx, start + i * interval, down ? HIGH_HZ : LOW_HZ, down ? 0.4 : 0.28, out);
  }
}
