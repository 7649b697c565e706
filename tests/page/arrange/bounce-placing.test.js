// What a bounce takes and where its clip goes.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { NOTHING_CHOSEN, NOTHING_THERE, bounceChoice, placeBounce } from '../../../page/app/arrange/bounce-placing.js';
import { undoStack } from '../../../page/app/arrange/undo.js';
import { assertOneUndoStep, clip, freshArrangement, select } from '../support/arrangement-fixture.js';

// An unmatched second lasts two beats: c1 4..8 on t2, c2 2..4 and c3 10..12 on t4, c4 on t1.
beforeEach(() => {
  freshArrangement({ clips: [clip('c1', 't2', 4, 2), clip('c2', 't4', 2, 1), clip('c3', 't4', 10, 1), clip('c4', 't1', 20, 1)] });
  Object.assign(editor.loop, { on: false, start: 0, end: 0 });
});

const ids = (list) => list.map((x) => x.id);

test('the range: the selected clips, else the loop region and what overlaps it, else a refusal', () => {
  select('c1', 'c2', 'c3');
  const chosen = bounceChoice();
  assert.deepEqual([chosen.a, chosen.b, ids(chosen.clips)], [2, 12, ['c1', 'c2', 'c3']]);
  select();
  assert.equal(bounceChoice(), NOTHING_CHOSEN);
  Object.assign(editor.loop, { on: true, start: 8, end: 8 });
  assert.equal(bounceChoice(), NOTHING_CHOSEN, 'an empty loop region');
  Object.assign(editor.loop, { start: 3, end: 11 });
  const looped = bounceChoice();
  assert.deepEqual([looped.a, looped.b, ids(looped.clips)], [3, 11, ['c1', 'c2', 'c3']]);
  Object.assign(editor.loop, { start: 4, end: 4.5 });
  assert.deepEqual(ids(bounceChoice().clips), ['c1'], 'clips touching an edge only are left out');
  Object.assign(editor.loop, { start: 12, end: 20 });
  assert.equal(bounceChoice(), NOTHING_THERE);
  editor.loop.on = false;
  assert.equal(bounceChoice(), NOTHING_CHOSEN);
});

test('clips on tracks 2 and 4: a "Bounce" track 5 with one selected clip at the earliest start', () => {
  select('c1', 'c2', 'c3');
  const choice = bounceChoice();
  const placed = placeBounce(choice, { id: 'bounce.wav' }, 5, false);
  assert.equal(undoStack.length, 1);
  assert.deepEqual(state.tracks.map((t) => t.name), ['t1', 't2', 't3', 't4', 'Bounce']);
  assert.deepEqual(state.clips.map((c) => c.id), ['c1', 'c2', 'c3', 'c4', placed.id]);
  const bounced = state.clips.at(-1);
  assert.deepEqual(
    [bounced.trackId, bounced.sourceId, bounced.startBeat, bounced.offset, bounced.length, bounced.gain],
    [state.tracks[4].id, 'bounce.wav', 2, 0, 5, 1]);
  assert.deepEqual([...editor.selection], [bounced.id]);
  assert.equal(editor.focusTrackId, state.tracks[4].id);
});

test('replacing removes the originals in the same undo step; the track goes below the lowest', () => {
  select('c1', 'c4');
  const choice = bounceChoice();
  assertOneUndoStep(() => placeBounce(choice, { id: 'bounce.wav' }, 5, true));
  assert.deepEqual(state.tracks.map((t) => t.name), ['t1', 't2', 'Bounce', 't3', 't4']);
  assert.deepEqual(state.clips.map((c) => c.id).slice(0, 2), ['c2', 'c3']);
  assert.equal(state.clips.length, 3);
});
