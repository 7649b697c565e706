import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { makeTransition, setClipPitch, setFadeCurve, splitAndSelectLeft, splitAtPlayhead, splitClip, toggleReverse } from '../../../page/app/arrange/clip-edits.js';
import { clipEnd, clipSrcAt } from '../../../page/app/arrange/source-timing.js';
import { clipGainAt, clipPanAt } from '../../../page/app/arrange/envelopes.js';
import { pushUndo, redoStack, undo, undoStack } from '../../../page/app/arrange/undo.js';
import { addClipPoint, clearClipPoints, removeClipPoint } from '../../../page/app/arrange/clip-points.js';
import { assertOneUndoStep, assertRefused, calls, clip, clipById, freshArrangement, messages, select } from '../support/arrangement-fixture.js';

const near = (a, b, what, eps = 1e-9) => assert.ok(Math.abs(a - b) <= eps, `${what}: ${a} is not ${b}`);

describe('splitting', () => {
  beforeEach(() => freshArrangement());

  const cases = [
    // what, the clip's fields, the cut
    ['an unmatched clip', { sourceId: 'a.wav', offset: 2, length: 8 }, 6],
    ['a beat-matched clip', { sourceId: 'b.wav', offset: 1, length: 20 }, 9.5],
    ['a beat-mapped clip', { sourceId: 'c.wav', offset: 0.1, length: 20 }, 13],
    ['a reversed clip', { sourceId: 'a.wav', offset: 2, length: 8, reverse: true }, 6],
  ];
  for (const [what, fields, cut] of cases) {
    test(`${what}: the file span divides at the cut, points stay continuous, the right piece follows the left`, () => {
      const gainPts = [{ r: 0, v: 1 }, { r: 4, v: 0.5 }, { r: 8, v: 1 }];
      const panPts = [{ r: 1, v: -1 }, { r: 7, v: 1 }];
      state.clips = [clip('c1', 't1', 4, 0, { ...fields, gainPts, panPts, fadeIn: 1, fadeOut: 1.5, fadeInCurve: 'fast', fadeOutCurve: 'slow', group: 'g1', pitch: 2 }), clip('c9', 't2', 0, 1)];
      const c = clipById('c1');
      const end = clipEnd(c);
      const fileAtCut = clipSrcAt(c, cut);
      const gainAtCut = clipGainAt(c, cut);
      const panAtCut = clipPanAt(c, cut);
      const right = assertOneUndoStep(() => {
        pushUndo();
        return splitClip(c, cut);
      });
      const [left, piece] = [clipById('c1'), clipById(right.id)];
      assert.deepEqual(state.clips.map((x) => x.id), ['c1', right.id, 'c9']);
      near(left.offset + left.length, fileAtCut, 'left ends in the file at the cut');
      near(piece.offset, fileAtCut, 'right starts in the file at the cut');
      near(piece.offset + piece.length, fields.offset + fields.length, 'right ends where the clip ended');
      near(clipEnd(left), cut, 'left ends at the cut', 1e-6);
      near(piece.startBeat, cut, 'right starts at the cut');
      near(clipEnd(piece), end, 'right ends at the old end', 1e-6);
      near(clipGainAt(left, cut), gainAtCut, 'gain left of the cut');
      near(clipGainAt(piece, cut), gainAtCut, 'gain right of the cut');
      near(clipPanAt(piece, cut), panAtCut, 'pan right of the cut');
      assert.deepEqual([left.fadeIn, left.fadeOut, piece.fadeIn, piece.fadeOut], [1, 0, 0, 1.5]);
      for (const p of [left, piece]) assert.deepEqual([p.group, p.pitch, p.reverse, p.fadeInCurve, p.fadeOutCurve], ['g1', 2, fields.reverse, 'fast', 'slow']);
    });
  }

  test('a cut within 1e-4 beats of an edge or outside does nothing; the Split tool takes no step and keeps the redo list', () => {
    state.clips = [clip('c1', 't1', 4, 4)];
    for (const beat of [4, 4.00005, 11.99995, 12, 20, 2]) assert.equal(splitClip(clipById('c1'), beat), null, `beat ${beat}`);
    pushUndo();
    state.clips[0].gain = 0.5;
    undo();
    assert.equal(redoStack.length, 1);
    editor.unsaved = false;
    assertRefused(() => assert.equal(splitAndSelectLeft(clipById('c1'), 12), false));
    assert.equal(redoStack.length, 1, 'the redo list survives');
    assert.equal(editor.unsaved, false, 'the saved mark survives');
    select('c1');
    assertOneUndoStep(() => splitAndSelectLeft(clipById('c1'), 6));
    assert.deepEqual([...editor.selection], ['c1']);
  });

  test('at the playhead: the selected clips under it, else every clip under it; the left pieces get selected', () => {
    state.clips = [clip('c1', 't1', 0, 4), clip('c2', 't2', 2, 4), clip('c3', 't3', 10, 2)];
    editor.playhead = 5;
    select('c3');
    assertRefused(() => splitAtPlayhead(), 'Nothing under the playhead to split');
    select();
    assertOneUndoStep(() => splitAtPlayhead());
    assert.equal(state.clips.length, 5);
    assert.deepEqual([...editor.selection].sort(), ['c1', 'c2']);
    near(clipEnd(clipById('c1')), 5, 'c1 cut at the playhead');
  });
});

describe('transition, pitch and reverse', () => {
  beforeEach(() => freshArrangement());

  for (const [beatsPerBar, bars, expectStart, overlapBars] of [[4, 8, 32, 8], [3, 8, 39, 8], [4, 32, 4, 15]]) {
    test(`${bars} bars in ${beatsPerBar}/4: b's group moves to the bar line, smooth fades over the overlap`, () => {
      state.beatsPerBar = beatsPerBar;
      // a ends at beat 64 (32 s), b is grouped with c3
      state.clips = [clip('a', 't1', 0, 32), clip('b', 't2', 70, 40, { sourceId: 'b.wav', group: 'g7' }), clip('c3', 't3', 80, 2, { group: 'g7' })];
      state.clips[1].sourceId = 'c.wav';
      select('a', 'b');
      assertOneUndoStep(() => makeTransition(bars));
      const [a, b, c3] = state.clips;
      near(b.startBeat, expectStart, 'b starts on the bar line');
      near(c3.startBeat, 80 + expectStart - 70, 'its group moves with it');
      near(a.fadeOut, 64 - expectStart, 'a fades out over the overlap');
      near(b.fadeIn, 64 - expectStart, 'b fades in over the overlap');
      assert.deepEqual([a.fadeOutCurve, b.fadeInCurve], ['smooth', 'smooth']);
      assert.equal(messages.at(-1), `Transition over ${overlapBars} bars: "Alpha" fades into "Charlie"`);
    });
  }

  test('a clip sharing b\'s group stays put', () => {
    state.clips = [clip('a', 't1', 0, 32, { group: 'g1' }), clip('b', 't2', 70, 40, { sourceId: 'c.wav', group: 'g1' })];
    select('a', 'b');
    makeTransition(8);
    assert.equal(clipById('a').startBeat, 0);
    assert.equal(clipById('b').startBeat, 32);
    near(clipEnd(clipById('a')) - clipById('b').startBeat, clipById('a').fadeOut, 'the overlap is kept');
  });

  test('refusals', () => {
    state.clips = [clip('a', 't1', 0, 32), clip('a2', 't2', 40, 8), clip('short', 't3', 0, 1, { sourceId: 'c.wav' })];
    select('a', 'a2');
    assertRefused(() => makeTransition(8), 'Select two clips from different songs (Shift+click), then choose Make transition');
    select('short', 'a2');
    assertRefused(() => makeTransition(8), 'The first clip is too short for that transition');
    select();
    assertRefused(() => setClipPitch(3));
    assertRefused(() => toggleReverse());
  });

  test('pitch is a whole number within an octave, 0 removes it; reverse follows the first selected clip', () => {
    state.clips = [clip('c1', 't1', 0, 4), clip('c2', 't1', 8, 4, { sourceId: 'b.wav', reverse: true })];
    select('c1', 'c2');
    assertOneUndoStep(() => setClipPitch(13.6));
    assert.deepEqual(state.clips.map((c) => c.pitch), [12, 12]);
    assert.deepEqual(calls.filter(([n]) => n === 'requestStretch').map(([, id]) => id), ['a.wav', 'b.wav']);
    setClipPitch(0);
    assert.ok(state.clips.every((c) => !('pitch' in c)));
    assertOneUndoStep(() => toggleReverse());
    assert.deepEqual(state.clips.map((c) => c.reverse), [true, true]);
    toggleReverse();
    assert.ok(state.clips.every((c) => !('reverse' in c)));
  });

  test('a fade shape gives clips without that fade a quarter of their length, at most a beat', () => {
    state.clips = [clip('c1', 't1', 0, 1), clip('c2', 't1', 8, 4, { fadeIn: 2 })];
    select('c1', 'c2');
    assertOneUndoStep(() => setFadeCurve('in', 'linear'));
    assert.deepEqual(state.clips.map((c) => [c.fadeIn, c.fadeInCurve]), [[0.5, 'linear'], [2, 'linear']]);
    assert.equal(undoStack.length, 1);
  });
});

describe('clip line points', () => {
  beforeEach(() => freshArrangement());

  test('a new point sits on the line where it was, replacing one at the same spot, in a new array', () => {
    const shared = [{ r: 0, v: 1 }, { r: 4, v: 0.5 }];
    state.clips = [clip('c1', 't1', 2, 4, { gainPts: shared }), clip('c2', 't2', 2, 4, { gainPts: shared })];
    const before = clipGainAt(state.clips[0], 4);
    assertOneUndoStep(() => addClipPoint(clipById('c1'), 'gainPts', 4));
    assert.equal(clipGainAt(clipById('c1'), 4), before, 'the line does not jump');
    assert.deepEqual(clipById('c1').gainPts.map((p) => p.r), [0, 2, 4]);
    assert.equal(state.clips[1].gainPts.length, 2, 'the clip sharing the old array keeps it');
    addClipPoint(clipById('c1'), 'gainPts', 20);
    assert.deepEqual(clipById('c1').gainPts.at(-1), { r: 8, v: 0.5 }, 'clamped to the clip, replacing the point there');
  });

  test('pan points carry the pan; removing the last leaves the clip panned there', () => {
    state.clips = [clip('c1', 't1', 0, 4, { pan: -0.5 })];
    addClipPoint(clipById('c1'), 'panPts', 2);
    assert.deepEqual([clipById('c1').pan, clipById('c1').panPts], [0, [{ r: 2, v: -0.5 }]]);
    clipById('c1').panPts = [{ r: 2, v: 0.7 }];
    assertOneUndoStep(() => removeClipPoint(clipById('c1'), 'panPts', clipById('c1').panPts[0]));
    assert.deepEqual([clipById('c1').pan, 'panPts' in clipById('c1')], [0.7, false]);
    select('c1');
    clipById('c1').panPts = [{ r: 1, v: 1 }];
    clearClipPoints('panPts');
    assert.deepEqual([clipById('c1').pan, 'panPts' in clipById('c1')], [0, false]);
  });
});
