// Musical keys as DJs read them: names, Camelot codes and which keys mix well.
import { mod } from './numbers.js';

export const KEY_NAMES = ['C', 'C#', 'D', 'Eb', 'E', 'F', 'F#', 'G', 'Ab', 'A', 'Bb', 'B'];
export const CAMELOT_MAJOR = [8, 3, 10, 5, 12, 7, 2, 9, 4, 11, 6, 1];
export const CAMELOT_MINOR = [5, 12, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10];

// The display record of `key` moved by `semis` semitones (a clip's pitch shift), or null.
export function keyInfo(key, semis = 0) {
  if (!key) return null;
  const pc = mod(key.pc + Math.round(semis), 12);
  const minor = key.mode === 'minor';
  const num = (minor ? CAMELOT_MINOR : CAMELOT_MAJOR)[pc];
  return { pc, minor, num, name: KEY_NAMES[pc] + (minor ? 'm' : ''), camelot: `${num}${minor ? 'A' : 'B'}` };
}

// Same mode: equal or neighbouring numbers round the wheel; across modes: the relative key only.
export function keysMatch(a, b) {
  if (!a || !b) return false;
  if (a.minor !== b.minor) return a.num === b.num;
  const steps = Math.abs(a.num - b.num);
  return steps === 0 || steps === 1 || steps === 11;
}
