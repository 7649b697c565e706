// The note editor's moves: where a note lands, the editor's own undo history and the edit texts
// sent to the re-singing script. `ed` is the editor state: notes, shift (note index → semitones),
// sel, hist, fut; `key` is {root, steps} or null.
import { KEY_NAMES } from '../arrange/musical-keys.js';
import { mod } from '../arrange/numbers.js';

export const NE_UNDO_LIMIT = 300;
export const NE_SCALES = { major: [0, 2, 4, 5, 7, 9, 11], minor: [0, 2, 3, 5, 7, 8, 10] };
const SMALLEST_MOVE = 0.001;

export function noteName(m) {
  const r = Math.round(m);
  return `${KEY_NAMES[mod(r, 12)]}${Math.floor(r / 12) - 1}`;
}

export function inKey(m, key) {
  return !key || key.steps.includes(mod(Math.round(m) - key.root, 12));
}

// The semitone a note aimed at `target` lands on: the nearest one, or with snapping to a key the
// nearest key note (an in-key rounded note wins ties, else the lower of two equally near).
export function neLanding(target, key, snapToKey) {
  let choice = Math.round(target);
  if (!snapToKey || !key) return choice;
  for (let c = Math.floor(target) - 6; c <= Math.ceil(target) + 6; c++) {
    if (!inKey(c, key)) continue;
    if (!inKey(choice, key) || Math.abs(c - target) < Math.abs(choice - target)) choice = c;
  }
  return choice;
}

export const pitchOf = (ed, i) => ed.notes[i].note + (ed.shift.get(i) ?? 0);

// The moves with note i put at pitch m (dropped when it is back where it was sung).
export function withPitch(shift, ed, i, m) {
  const move = m - ed.notes[i].note;
  if (Math.abs(move) < SMALLEST_MOVE) shift.delete(i);
  else shift.set(i, move);
  return shift;
}

const sameMoves = (a, b) => a.size === b.size && [...a].every(([i, v]) => b.has(i) && Math.abs(b.get(i) - v) < 1e-9);

// One undo step, only when the moves differ afterwards. Answers whether anything changed.
export function changeMoves(ed, next) {
  if (sameMoves(next, ed.shift)) return false;
  ed.hist.push(ed.shift);
  if (ed.hist.length > NE_UNDO_LIMIT) ed.hist.shift();
  ed.fut.length = 0;
  ed.shift = next;
  return true;
}

export function undoMoves(ed) {
  if (!ed.hist.length) return false;
  ed.fut.push(ed.shift);
  ed.shift = ed.hist.pop();
  return true;
}

export function redoMoves(ed) {
  if (!ed.fut.length) return false;
  ed.hist.push(ed.shift);
  ed.shift = ed.fut.pop();
  return true;
}

// The picked notes, or all of them when none is picked.
export const actedOn = (ed) => (ed.sel.size ? [...ed.sel] : ed.notes.map((_, i) => i));

export function snapMoves(ed, key, snapToKey) {
  const next = new Map(ed.shift);
  for (const i of actedOn(ed)) withPitch(next, ed, i, neLanding(ed.notes[i].note, key, snapToKey));
  return next;
}

export function resetMoves(ed, notes = actedOn(ed)) {
  const next = new Map(ed.shift);
  for (const i of notes) next.delete(i);
  return next;
}

// Double-click: onto its landing note, or back where it was sung when it is already there.
export function toggleOnNote(ed, i, key, snapToKey) {
  const now = pitchOf(ed, i);
  const landing = neLanding(now, key, snapToKey);
  const next = new Map(ed.shift);
  return Math.abs(now - landing) < SMALLEST_MOVE ? resetMoves(ed, [i]) : withPitch(next, ed, i, landing);
}

// Arrow keys: a note up or down to the next landing note, or with `fine` by 10 cents on the
// 5-cent grid.
export function stepMoves(ed, dir, fine, key, snapToKey) {
  const next = new Map(ed.shift);
  for (const i of ed.sel) {
    const now = pitchOf(ed, i);
    let m;
    if (fine) m = Math.round((now + dir * 0.1) * 20) / 20;
    else {
      m = neLanding(now + dir, key, snapToKey);
      if (m === Math.round(now)) m = neLanding(now + 2 * dir, key, snapToKey);
    }
    withPitch(next, ed, i, m);
  }
  return next;
}

// One "s:e:move" text per moved note, in the order the notes were moved.
export function editTexts(ed) {
  return [...ed.shift].map(([i, move]) => `${ed.notes[i].s}:${ed.notes[i].e}:${move.toFixed(3)}`);
}
