import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { fillHooks } from '../../../page/app/hooks.js';
import { editor, state } from '../../../page/app/arrange/model.js';
import {
  editPoints, jumpEdit, jumpMarker, jumpTo, jumpToMarker, markerPoints, moveProjectCursor, previousPoint, projectStep, selectionBounds, stepTarget,
} from '../../../page/app/arrange/cursor.js';
import { addMarker, addTempo, deleteFlag, loopProjectRegion, regionFromSelection, selectProjectRegion, toggleRamp } from '../../../page/app/arrange/flag-edits.js';
import { beatToSec, bpmAt } from '../../../page/app/arrange/tempo-map.js';
import { undoStack } from '../../../page/app/arrange/undo.js';
import { assertOneUndoStep, assertRefused, calls, clip, freshArrangement, messages, select } from '../support/arrangement-fixture.js';

const sel = () => { const { anchor, start, end } = editor.timeSelection; return { anchor, start, end }; };

describe('the cursor and its steps', () => {
  beforeEach(() => freshArrangement());

  test('a step goes to the next grid line, a whole step from on a line', () => {
    const cases = [
      // cursor, step, direction, target
      [3.9999995, 1, 1, 5], [3.5, 1, 1, 4], [4, 1, 1, 5], [4, 1, -1, 3], [3.5, 1, -1, 3], [4.0000005, 1, -1, 3],
      [0, 1, -1, 0], [0.1, 0.25, 1, 0.25], [5, 4, 1, 8], [5, 4, -1, 4],
    ];
    for (const [cursor, step, dir, target] of cases) assert.equal(stepTarget(cursor, step, dir), target, `${cursor} by ${step} towards ${dir}`);
  });

  test('arrows use the grid or quarter beats, pages bars; Shift extends the selection, a plain step clears it', () => {
    editor.playhead = 2;
    projectStep(1, false, true);
    assert.deepEqual(sel(), { anchor: 2, start: 2, end: 3 });
    projectStep(1, false, true);
    assert.deepEqual(sel(), { anchor: 2, start: 2, end: 4 });
    projectStep(1);
    assert.deepEqual([editor.playhead, sel()], [5, { anchor: null, start: 5, end: 5 }]);
    editor.snapMode = 'off';
    projectStep(1);
    assert.equal(editor.playhead, 5.25);
    projectStep(1, true);
    assert.equal(editor.playhead, 8);
    moveProjectCursor(NaN);
    moveProjectCursor(-4);
    assert.equal(editor.playhead, 0);
    assert.ok(calls.some(([n, b]) => n === 'seek' && b === 0));
  });

  test('edit points: the current track\'s clip edges, else every clip\'s', () => {
    state.clips = [clip('c1', 't1', 2, 1), clip('c2', 't2', 8, 2), clip('c3', 't2', 1 / 3, 1)];
    assert.deepEqual(editPoints(), [0, 0.333333, 2, 2.333333, 4, 8, 12]);
    editor.focusTrackId = 't1';
    assert.deepEqual(editPoints(), [0, 2, 4]);
    select('c2');
    assert.deepEqual(editPoints(), [0, 0.333333, 2.333333, 8, 12]);
    editor.focusTrackId = 't4';
    select();
    assert.deepEqual(editPoints().length, 7, 'a track without clips uses every clip');
  });

  test('jumps along edits and markers, with their messages at the ends', () => {
    jumpEdit(-1);
    assert.equal(messages.at(-1), 'Already at the start');
    jumpMarker(1);
    assert.equal(messages.at(-1), 'No markers yet (M adds one)');
    state.regions = [{ id: 'r1', beat: 8, endBeat: 16, name: 'Region 1' }];
    assert.deepEqual(markerPoints(), [8, 16]);
    jumpMarker(1);
    jumpMarker(1);
    assert.equal(editor.playhead, 16);
    jumpMarker(1);
    assert.equal(messages.at(-1), 'No marker after this');
    jumpMarker(-1);
    assert.equal(editor.playhead, 8);
    jumpMarker(-1);
    assert.equal(messages.at(-1), 'No marker before this');
    state.clips = [clip('c1', 't1', 2, 1)];
    jumpEdit(1);
    assert.equal(messages.at(-1), 'No more edits after this');
    jumpEdit(-1);
    assert.equal(editor.playhead, 4);
  });

  test('markers by beat order, not by list order', () => {
    state.markers = [{ id: 'm1', beat: 20, name: '' }, { id: 'm2', beat: 4, name: '' }, { id: 'm3', beat: 12, name: '' }];
    jumpToMarker(1);
    assert.equal(editor.playhead, 4);
    jumpToMarker(3);
    assert.equal(editor.playhead, 20);
    jumpToMarker(4);
    assert.equal(editor.playhead, 20, 'a marker that is not there leaves the cursor');
  });

  test('backward while playing skips a little slack and the spot jumped to within 4 s', () => {
    const points = [0, 4, 8, 12];
    assert.equal(previousPoint(points, 8.0002, false), 8, 'stopped, the slack is tiny');
    assert.equal(previousPoint(points, 8.2, true), 4, 'playing at 120 BPM, 0.3 s is 0.6 beats');
    jumpTo(8, false, 1000);
    assert.equal(previousPoint(points, 8.7, true, 2000), 4, 'the last jump\'s spot is skipped');
    jumpTo(4, false, 2000);
    assert.equal(previousPoint(points, 4.7, true, 2500), 0, 'and it walks on backwards');
    jumpTo(8, false, 1000);
    assert.equal(previousPoint(points, 8.7, true, 6000), 8, 'after 4 s the spot counts again');
  });

  test('selection bounds: the time selection, else the selected clips', () => {
    assert.equal(selectionBounds(), null);
    state.clips = [clip('c1', 't1', 2, 1), clip('c2', 't2', 8, 2)];
    select('c1', 'c2');
    assert.deepEqual(selectionBounds(), { a: 2, b: 12 });
    Object.assign(editor.timeSelection, { anchor: 1, start: 1, end: 3 });
    assert.deepEqual(selectionBounds(), { a: 1, b: 3 });
  });
});

describe('markers, tempo changes and regions', () => {
  beforeEach(() => freshArrangement());

  test('a marker: one step, never before 0, its editor on request', () => {
    const m = assertOneUndoStep(() => addMarker(-2, true));
    assert.deepEqual([m.beat, m.name, m.id.startsWith('m')], [0, '', true]);
    assert.ok(calls.some((c) => c[0] === 'editFlag' && c[1] === 'marker' && c[2] === m.id));
  });

  test('a tempo change snaps, takes the tempo there, and opens an editor instead of doubling', () => {
    state.tempos = [{ id: 'tm1', beat: 8, bpm: 90 }];
    const added = assertOneUndoStep(() => addTempo(12.3));
    assert.deepEqual([added.beat, added.bpm, added.ramp], [12, 90, false]);
    assert.equal(bpmAt(13), 90, 'the tempo map is unchanged');
    assertRefused(() => addTempo(7.8));
    assert.deepEqual(calls.at(-1), ['editFlag', 'tempo', 'tm1']);
    assertRefused(() => addTempo(0.3));
    assert.deepEqual(calls.at(-1), ['editFlag', 'tempo0', null]);
  });

  test('ramp toggles with its message; deleting a flag restretches', () => {
    state.tempos = [{ id: 'tm1', beat: 8, bpm: 96.555 }];
    assertOneUndoStep(() => toggleRamp(state.tempos[0]));
    assert.equal(messages.at(-1), 'Tempo now glides to 96.56 BPM from the previous tempo marker');
    toggleRamp(state.tempos[0]);
    assert.equal(messages.at(-1), 'Tempo now jumps to 96.56 BPM');
    // Undo and redo ask for every copy themselves: the delete's own request is checked before.
    assertOneUndoStep(() => {
      calls.length = 0;
      deleteFlag('tempo', state.tempos[0]);
      assert.ok(calls.some(([n]) => n === 'requestAllStretches'));
    });
    assert.deepEqual(state.tempos, []);
  });

  test('a tempo change added inside a ramp lands on its line and glides too: no beat moves', () => {
    state.tempos = [{ id: 'tm1', beat: 4, bpm: 100 }, { id: 'tm2', beat: 12, bpm: 140, ramp: true }];
    const beats = [2, 5, 8, 10.5, 12, 16];
    const before = beats.map(beatToSec);
    const added = assertOneUndoStep(() => addTempo(8));
    assert.deepEqual([added.beat, added.bpm, added.ramp], [8, 120, true]);
    beats.forEach((beat, i) => assert.ok(Math.abs(beatToSec(beat) - before[i]) < 1e-9, `beat ${beat}: ${beatToSec(beat)} s, was ${before[i]} s`));
    assert.equal(addTempo(14).ramp, false, 'after the ramp a change jumps, as asked');
    assert.equal(addTempo(15, true).ramp, true, 'and glides when asked');
  });

  test('regions from the selection, numbered by the count', () => {
    assertRefused(() => regionFromSelection(), 'Select a time range with Shift+click or Shift+movement, or select clips, then press R.');
    Object.assign(editor.timeSelection, { anchor: 4, start: 4, end: 8 });
    assertOneUndoStep(() => regionFromSelection());
    assert.equal(messages.at(-1), 'Region 1 created from 0:02.000 to 0:04.000. Double-click its teal band to rename it.');
    regionFromSelection();
    regionFromSelection();
    deleteFlag('region', state.regions[1]);
    regionFromSelection();
    assert.deepEqual(state.regions.map((r) => r.name), ['Region 1', 'Region 3', 'Region 3']);
    assert.equal(undoStack.length, 5);
  });

  test('selecting a region takes its range and puts the cursor at its start, in view; looping it loops that range', () => {
    const region = { id: 'r1', beat: 8, endBeat: 16, name: 'Region 1' };
    editor.playhead = 30;
    selectProjectRegion(region);
    assert.deepEqual(sel(), { anchor: 8, start: 8, end: 16 });
    assert.equal(editor.playhead, 8);
    assert.ok(calls.some(([n, b]) => n === 'seek' && b === 8), 'playback, when running, goes on from the start');
    assert.ok(calls.some(([n, b]) => n === 'revealBeat' && b === 8));
    loopProjectRegion({ id: 'r2', beat: 20, endBeat: 24, name: 'Region 2' });
    assert.deepEqual([editor.loop.start, editor.loop.end, editor.loop.on, sel().start, sel().end], [20, 24, true, 20, 24]);
    assert.equal(undoStack.length, 0, 'no undo step');
  });
});
