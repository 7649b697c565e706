import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  NE_SCALES, NE_UNDO_LIMIT, changeMoves, editTexts, neLanding, noteName, redoMoves, stepMoves, toggleOnNote, undoMoves,
} from '../../../page/app/voice/note-moves.js';

const C_MAJOR = { root: 0, steps: NE_SCALES.major };
const editor = (notes) => ({ notes, shift: new Map(), sel: new Set(), hist: [], fut: [] });

test('landing: nearest semitone, or with a key the nearest key note, ties to the in-key rounded note or the lower', () => {
  const cases = [
    [66.4, C_MAJOR, false, 66], // no snapping to the key: just rounding
    [66, C_MAJOR, true, 65], // F# lies between F and G: the lower wins the tie
    [66.3, C_MAJOR, true, 67], // nearer G
    [65.9, C_MAJOR, true, 65], // rounded is F# (out of key): F at 0.9 beats G at 1.1
    [64.5, C_MAJOR, true, 65], // E and F equally near; round gives F (in key) and keeps it
    [61, null, true, 61], // no key: rounding
    [61, { root: 1, steps: NE_SCALES.minor }, true, 61],
  ];
  for (const [target, key, snap, want] of cases) assert.equal(neLanding(target, key, snap), want, `${target}`);
});

test('note names: 60 is C4, fractions round first', () => {
  assert.deepEqual([60, 69.4, 58.4, 11].map(noteName), ['C4', 'A4', 'Bb3', 'B-1']);
});

test('a move there and back makes no undo step; the 301st change drops the oldest step', () => {
  const ed = editor([{ s: 0, e: 10, note: 64 }]);
  assert.equal(changeMoves(ed, new Map([[0, 2]])), true);
  assert.equal(changeMoves(ed, new Map([[0, 2]])), false);
  assert.equal(ed.hist.length, 1);
  for (let i = 1; i <= NE_UNDO_LIMIT; i++) changeMoves(ed, new Map([[0, 2 + i / 100]]));
  assert.equal(ed.hist.length, NE_UNDO_LIMIT);
  assert.equal(ed.hist[0].get(0), 2, 'the empty first state was dropped');
  assert.equal(undoMoves(ed), true);
  assert.equal(ed.shift.get(0), 2 + 299 / 100);
  assert.equal(redoMoves(ed), true);
  assert.equal(ed.shift.get(0), 2 + 300 / 100);
  assert.equal(redoMoves(ed), false);
});

test('double-click puts a flat note on its note, a second one takes it back to the sung pitch', () => {
  const ed = editor([{ s: 0, e: 10, note: 63.7 }]);
  changeMoves(ed, toggleOnNote(ed, 0, C_MAJOR, true));
  assert.ok(Math.abs(ed.shift.get(0) - 0.3) < 1e-9);
  changeMoves(ed, toggleOnNote(ed, 0, C_MAJOR, true));
  assert.equal(ed.shift.size, 0);
  assert.equal(ed.hist.length, 2);
});

test('arrow keys step to the next key note, past its own rounded note; Alt moves 10 cents on the 5-cent grid', () => {
  const ed = editor([{ s: 0, e: 10, note: 64.2 }]);
  ed.sel.add(0);
  assert.equal(64.2 + stepMoves(ed, 1, false, C_MAJOR, true).get(0), 65);
  assert.equal(64.2 + stepMoves(ed, -1, false, C_MAJOR, true).get(0), 62);
  assert.ok(Math.abs(64.2 + stepMoves(ed, 1, true, C_MAJOR, true).get(0) - 64.3) < 1e-9);
});

test('edit texts: start, end and the move with three decimals, in the order moved', () => {
  const ed = editor([{ s: 200, e: 260, note: 60 }, { s: 120, e: 180, note: 62 }]);
  changeMoves(ed, new Map([[1, 1]]));
  changeMoves(ed, new Map([[1, 1], [0, -0.5]]));
  assert.equal(editTexts(ed).join(','), '120:180:1.000,200:260:-0.500');
});
