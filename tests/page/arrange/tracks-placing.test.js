import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { fillHooks } from '../../../page/app/hooks.js';
import { editor, state } from '../../../page/app/arrange/model.js';
import { actOn, addTrack, deleteTrack, duplicateTrack, moveTrack, selectTrack, trackInsertIndex } from '../../../page/app/arrange/tracks.js';
import { addSourceClip, placementStart, setBeatmatch, setBpm, setSourceBpm } from '../../../page/app/arrange/placing.js';
import { redo, undo, undoStack } from '../../../page/app/arrange/undo.js';
import { assertOneUndoStep, assertRefused, calls, clip, clipById, freshArrangement, messages, select, SOURCES } from '../support/arrangement-fixture.js';

const ids = (list) => list.map((x) => x.id);

describe('tracks', () => {
  beforeEach(() => freshArrangement({ clips: [clip('c1', 't2', 0, 2, { group: 'g1' }), clip('c2', 't2', 4, 2, { group: 'g1' }), clip('c3', 't3', 0, 2)] }));

  test('a new track: the next name and colour, inserted where asked', () => {
    const t = addTrack(undefined, 1);
    assert.equal(t.name, 'Track 5');
    assert.equal(state.tracks[1], t);
    assert.ok(/^#[0-9a-f]{6}$/.test(t.color));
    assert.equal(undoStack.length, 0, 'addTrack itself takes no step');
  });

  test('deleting two selected tracks from one header removes both with their clips in one step', () => {
    editor.trackSel.add('t2').add('t3');
    select('c1', 'c3');
    assert.deepEqual(ids(actOn(state.tracks[2])), ['t2', 't3']);
    assert.deepEqual(ids(actOn(state.tracks[0])), ['t1']);
    state.clips.push(clip('c4', 't4', 0, 2));
    select('c1', 'c3', 'c4');
    // Undo and redo empty the selections themselves: the delete's own work is checked before.
    assertOneUndoStep(() => {
      deleteTrack(state.tracks[1]);
      assert.deepEqual([[...editor.selection], editor.trackSel.size], [['c4'], 0], 'the deleted clips leave the selection');
    });
    assert.deepEqual(ids(state.tracks), ['t1', 't4']);
    assert.deepEqual(ids(state.clips), ['c4']);
  });

  test('a duplicate sits below its track with copies in a new common group, not selected, focused', () => {
    Object.assign(state.tracks[1], { volume: 0.5, mute: true, env: { volume: [{ beat: 0, v: 1 }] }, envShow: 'volume', height: 80, voice: true });
    // Redo rebuilds every record from its snapshot, so what the copy shares is checked before.
    assertOneUndoStep(() => {
      duplicateTrack(state.tracks[1]);
      const [original, copy] = [state.tracks[1], state.tracks[2]];
      assert.deepEqual(copy.fx, original.fx);
      assert.notEqual(copy.fx, original.fx, 'its own effects record');
      assert.notEqual(copy.env, original.env, 'its own automation lines');
    });
    const copy = state.tracks[2];
    assert.equal(copy.name, 't2 copy');
    assert.deepEqual([copy.volume, copy.mute, copy.env, copy.envShow, copy.height, copy.voice], [0.5, true, { volume: [{ beat: 0, v: 1 }] }, 'volume', 80, undefined]);
    const copies = state.clips.filter((c) => c.trackId === copy.id);
    assert.equal(copies.length, 2);
    assert.equal(copies[0].group, copies[1].group);
    assert.notEqual(copies[0].group, 'g1');
    assert.equal(editor.focusTrackId, copy.id);
    assert.equal(editor.selection.size, 0);
  });

  test('the drop place of a dragged header, and a move that lands where it started takes no step', () => {
    const tops = [0, 100, 200, 300, 400];
    const cases = [[-20, 0], [40, 0], [60, 1], [149, 1], [151, 2], [390, 4], [900, 4]];
    for (const [y, index] of cases) assert.equal(trackInsertIndex(y, tops), index, `y ${y}`);
    assertRefused(() => assert.equal(moveTrack(1, 2), false));
    assertRefused(() => assert.equal(moveTrack(1, 1), false));
    assertOneUndoStep(() => moveTrack(0, 3));
    assert.deepEqual(ids(state.tracks), ['t2', 't3', 't1', 't4']);
  });

  test('Shift selection adds the focused track first, toggles, and gathers the tracks\' clips', () => {
    editor.focusTrackId = 't1';
    selectTrack(state.tracks[2], true);
    assert.deepEqual([...editor.trackSel], ['t1', 't3']);
    assert.deepEqual([...editor.selection], ['c3']);
    selectTrack(state.tracks[1], true);
    assert.deepEqual([...editor.selection].sort(), ['c1', 'c2', 'c3']);
    selectTrack(state.tracks[2], true);
    assert.deepEqual([...editor.trackSel], ['t1', 't2']);
    assert.deepEqual([...editor.selection].sort(), ['c1', 'c2']);
    selectTrack(state.tracks[3]);
    assert.deepEqual([...editor.trackSel], ['t4']);
    assert.equal(editor.focusTrackId, 't4');
    assert.equal(undoStack.length, 0);
  });
});

describe('placing songs', () => {
  beforeEach(() => freshArrangement({ tracks: ['t1', 't2'] }));

  test('the start of a placed file', () => {
    const src = (key, fields = {}) => ({ ...SOURCES[key], ...fields });
    const cases = [
      ['unmatched at 7.3', src('unmatched'), 7.3, 7.3],
      ['unmatched below 0', src('unmatched'), -3, 0],
      ['matched with a beat before its first', src('matched'), 8, 7],
      ['matched at 0 moves a bar later', src('matched'), 0, 3],
      ['matched, no beats before the first', src('matched', { firstBeat: 0 }), 5, 5],
      ['beat-mapped: first whole beat 2 lands on 10', src('mapped'), 8, 9.6],
      ['beat-mapped at 0', src('mapped'), 0, 1.6],
      ['matched but unset tempo counts as unmatched', src('matched', { bpm: null }), 8, 8],
    ];
    for (const [what, source, beat, start] of cases) assert.ok(Math.abs(placementStart(source, beat) - start) < 1e-9, `${what}: ${placementStart(source, beat)}`);
    state.beatsPerBar = 3;
    assert.ok(Math.abs(placementStart(src('mapped'), 9) - (9 + 2 - 0.4)) < 1e-9, 'in 3/4 the downbeat offset is 2 mod 3');
  });

  const decoded = (duration) => ({ duration });

  test('a default-named track takes the song\'s name only while it holds no clip; the placed clip\'s track gets the focus', async () => {
    const status = [];
    fillHooks({ ensureDecoded: async () => decoded(30), setStatus: (key, text) => status.push([key, text]) });
    state.tracks[0].name = 'Track 1';
    state.tracks[1].name = 'Track 2';
    state.clips.push(clip('c9', 't2', 40, 2));
    editor.focusTrackId = 't1';
    const placed = await addSourceClip(editor.sources.get('a.wav'), 0, 1);
    assert.deepEqual(state.tracks.map((t) => t.name), ['Track 1', 'Track 2']);
    assert.equal(editor.focusTrackId, 't2');
    assert.deepEqual(status, [['load', 'Loading Alpha.wav…'], ['load', null]], 'the loading status is shown, then cleared');
    await addSourceClip(editor.sources.get('a.wav'), 0, 0);
    assert.deepEqual([state.tracks[0].name, editor.focusTrackId], ['Alpha', 't1']);
    assert.equal(placed.trackId, 't2');
  });

  test('the first song sets the start tempo in its own undo step; a second does not', async () => {
    fillHooks({ ensureDecoded: async () => decoded(30) });
    const a = editor.sources.get('b.wav');
    state.tracks[0].name = 'Track 1';
    state.tracks[1].name = 'Track 12b';
    const first = await addSourceClip(a, 8, 0);
    assert.equal(undoStack.length, 1);
    assert.deepEqual([first.startBeat, first.offset, first.length, first.trackId], [7, 0, 30, 't1']);
    assert.equal(state.tracks[0].name, 'Bravo', 'an empty default track takes the file\'s name');
    assert.equal(state.bpm, 120);
    assert.deepEqual([...editor.selection], [first.id]);
    const c = editor.sources.get('a.wav');
    c.bpm = 450;
    state.clips = [];
    await addSourceClip(c, 0, 1);
    assert.equal(state.bpm, 300, 'the start tempo is clamped');
    assert.equal(state.tracks[1].name, 'Track 12b', 'only a default name is replaced');
    assert.equal(messages.at(-1), 'Project tempo set to 300 BPM from "Alpha"');
    undo();
    assert.equal(state.bpm, 120, 'tempo and clip go in one step');
    redo();
    await addSourceClip(editor.sources.get('c.wav'), 0, 1);
    assert.equal(state.bpm, 300, 'a second song keeps the tempo');
  });

  test('a row far below the tracks adds exactly one track; the dropped-on track is kept when rows moved', async () => {
    let release;
    fillHooks({ ensureDecoded: () => new Promise((r) => { release = () => r(decoded(10)); }) });
    const placing = addSourceClip(editor.sources.get('a.wav'), 0, 9);
    release();
    const c = await placing;
    assert.equal(state.tracks.length, 3);
    assert.equal(state.tracks[2].name, 'Alpha');
    assert.equal(c.trackId, state.tracks[2].id);
    const onT2 = addSourceClip(editor.sources.get('a.wav'), 0, 1);
    state.tracks.unshift({ id: 't0', name: 'Track 0' });
    release();
    assert.equal((await onT2).trackId, 't2', 'the track under the drop, not the one now at its row');
  });

  test('an unreadable file adds nothing and takes no step', async () => {
    fillHooks({ ensureDecoded: async () => { throw new Error('bad'); } });
    const before = JSON.stringify(state);
    assert.equal(await addSourceClip(editor.sources.get('a.wav'), 0, 0), null);
    assert.equal(messages.at(-1), 'Could not read Alpha.wav');
    assert.equal(JSON.stringify(state), before);
    assert.equal(undoStack.length, 0);
  });

  test('setBpm edits the segment under the beat, the one the tempo map uses', () => {
    state.tempos = [{ id: 'x', beat: 16, bpm: 90 }, { id: 'y', beat: 16, bpm: 100 }, { id: 'z', beat: 32, bpm: 140 }];
    editor.playhead = 20;
    assertOneUndoStep(() => setBpm(128));
    assert.deepEqual(state.tempos.map((t) => t.bpm), [90, 128, 140]);
    setBpm(35, true, 0);
    assert.equal(state.bpm, 40);
    setBpm(123.456, true, 40);
    assert.equal(state.tempos[2].bpm, 123.46);
    assertRefused(() => setBpm(123.46, true, 40));
    // A number field sends an empty text for an empty entry or one it cannot read.
    for (const typed of ['abc', '', ' ']) assertRefused(() => setBpm(typed));
    setBpm(150, false, 0);
    assert.equal(state.bpm, 150);
    assert.equal(undoStack.length, 3, 'a not undoable change takes no step');
  });

  test('a file\'s own tempo: 20..400, 2 decimals, no step when unchanged; beat matching always steps', () => {
    const cached = [];
    fillHooks({ saveCache: (source) => cached.push([source.id, source.bpm]) });
    const src = editor.sources.get('a.wav');
    for (const bad of [450, 19.99, 100]) assertRefused(() => setSourceBpm(src, bad));
    assert.deepEqual(cached, []);
    undoStack.length = 0;
    setSourceBpm(src, 127.555);
    assert.equal(src.bpm, 127.56);
    assert.deepEqual(cached, [['a.wav', 127.56]], 'the new tempo is written to the analysis cache');
    undo();
    assert.equal(src.bpm, 100);
    calls.length = 0;
    setBeatmatch(src, false);
    setBeatmatch(src, false);
    assert.equal(undoStack.length, 2);
    assert.deepEqual(calls.filter(([n]) => n === 'requestStretch').length, 2);
  });
});
