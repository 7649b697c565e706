// A position typed by the user, in time (seconds, m:ss or h:mm:ss) or in bars (bar.beat.ticks),
// read as a beat of the timeline.
import { state } from './model.js';
import { secToBeat } from './tempo-map.js';

export const MAX_POSITION_SEC = 7 * 24 * 3600;
const TIME = /^\d+(?:\.\d+)?(?::\d+(?:\.\d+)?){0,2}$/;
const BARS = /^(\d+)\.(\d+)(?:\.(\d{1,3}))?$/;
const TICKS_PER_BEAT = 1000;

export function parseSeconds(text) {
  if (!TIME.test(text)) return null;
  const parts = text.split(':').map(Number);
  if (parts.slice(1).some((p) => p >= 60)) return null;
  const sec = parts.reduce((total, p) => total * 60 + p, 0);
  return sec <= MAX_POSITION_SEC ? sec : null;
}

export function parseBars(text, beatsPerBar = state.beatsPerBar) {
  const m = BARS.exec(text);
  if (!m) return null;
  const bar = Number(m[1]);
  const beat = Number(m[2]);
  if (bar < 1 || beat < 1 || beat > beatsPerBar) return null;
  return (bar - 1) * beatsPerBar + (beat - 1) + Number(m[3] ?? 0) / TICKS_PER_BEAT;
}

export function parseProjectPosition(text, format) {
  const trimmed = String(text ?? '').trim();
  if (format === 'bars') return parseBars(trimmed);
  const sec = parseSeconds(trimmed);
  return sec == null ? null : secToBeat(sec);
}
