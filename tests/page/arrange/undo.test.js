import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { fillHooks, hooks } from '../../../page/app/hooks.js';
import { editor, state } from '../../../page/app/arrange/model.js';
import { clearHistory, pushUndo, redo, redoStack, undo, undoStack } from '../../../page/app/arrange/undo.js';

const calls = [];
fillHooks({
  setDirty: (flag) => { calls.push(['setDirty', flag]); editor.unsaved = flag; },
  showEmptyHint: (shown) => calls.push(['showEmptyHint', shown]),
  showBpm: (bpm) => calls.push(['showBpm', bpm]),
  renderHeaders: () => calls.push(['renderHeaders']),
  redraw: () => calls.push(['redraw']),
  restartPlayback: () => calls.push(['restartPlayback']),
});

function edit(change) {
  pushUndo();
  change();
}

describe('undo and redo', () => {
  beforeEach(() => {
    Object.assign(state, { bpm: 120, tracks: [], clips: [], tempos: [], markers: [], regions: [], master: { volume: 1, limiter: true } });
    editor.sources.clear();
    editor.selection.clear();
    editor.unsaved = false;
    editor.playing = false;
    clearHistory();
    calls.length = 0;
  });

  test('with empty lists nothing changes and nothing is marked unsaved', () => {
    undo();
    redo();
    assert.deepEqual(calls, []);
    assert.equal(state.bpm, 120);
  });

  test('only the last 300 of 301 edits can be undone', () => {
    for (let i = 1; i <= 301; i++) edit(() => { state.bpm = 120 + i; });
    assert.equal(undoStack.length, 300);
    while (undoStack.length) undo();
    assert.equal(state.bpm, 121, 'the first edit is beyond reach');
    assert.equal(redoStack.length, 300);
    redo();
    assert.equal(state.bpm, 122);
    assert.equal(undoStack.length + redoStack.length, 300, 'undo and redo only move snapshots');
  });

  test('a new edit after an undo empties the redo list', () => {
    edit(() => { state.bpm = 130; });
    edit(() => { state.bpm = 140; });
    undo();
    assert.equal(redoStack.length, 1);
    edit(() => { state.bpm = 90; });
    assert.equal(redoStack.length, 0);
    redo();
    assert.equal(state.bpm, 90);
  });

  test('pushUndo marks the project unsaved once', () => {
    edit(() => {});
    edit(() => {});
    assert.deepEqual(calls.filter(([name]) => name === 'setDirty'), [['setDirty', true]]);
  });

  test('sources get their timing back, keep the rest, and later sources keep theirs', () => {
    const song = { id: 'a.wav', name: 'A', bpm: 120, detectedBpm: 119.7, key: 'Am', beatmatch: true, firstBeat: 0.1 };
    editor.sources.set(song.id, song);
    edit(() => {
      Object.assign(song, { bpm: 128, beatmatch: false, firstBeat: 0.4, beatMap: [{ t: 0, beat: 0 }, { t: 1, beat: 2 }], detectedBpm: 64, key: 'C', name: 'B' });
      editor.sources.set('new.wav', { id: 'new.wav', bpm: 99, beatmatch: true, firstBeat: 0.2 });
    });
    undo();
    assert.deepEqual([song.bpm, song.beatmatch, song.firstBeat, song.beatMap], [120, true, 0.1, null]);
    assert.deepEqual([song.detectedBpm, song.key, song.name], [64, 'C', 'B']);
    assert.equal(editor.sources.get('new.wav').bpm, 99);
    redo();
    assert.deepEqual(song.beatMap, [{ t: 0, beat: 0 }, { t: 1, beat: 2 }]);
  });

  test('restoring gives new records, keeps the view, prunes the selection and runs the follow-up', () => {
    const trackRecord = { id: 't1', name: 'Track 1', height: 200 };
    state.tracks = [trackRecord];
    state.clips = [{ id: 'c1', trackId: 't1', startBeat: 0 }];
    edit(() => {
      trackRecord.height = 60;
      state.master.limiter = false;
      state.clips.push({ id: 'c2', trackId: 't1', startBeat: 8 });
      editor.selection.add('c1').add('c2');
      editor.playhead = 13;
    });
    editor.playing = true;
    calls.length = 0;
    undo();
    assert.equal(state.tracks[0].height, 200);
    assert.notEqual(state.tracks[0], trackRecord);
    assert.equal(state.master.limiter, true);
    assert.deepEqual([...editor.selection], ['c1']);
    assert.equal(editor.playhead, 13);
    const names = calls.map(([name]) => name);
    assert.deepEqual(names, ['setDirty', 'showBpm', 'renderHeaders', 'showEmptyHint', 'redraw', 'restartPlayback']);
  });

  test('older snapshots without flags or master restore the defaults', () => {
    state.markers = [{ id: 'm1', beat: 0, name: '' }];
    state.master = { volume: 0.5, limiter: false };
    undoStack.push({ arrangement: JSON.stringify({ bpm: 100, tracks: [], clips: [] }), timing: '[]' });
    undo();
    assert.deepEqual([state.bpm, state.markers, state.tempos, state.regions], [100, [], [], []]);
    assert.deepEqual(state.master, { volume: 1, limiter: true });
  });

  test('the empty-timeline hint follows the last clip', () => {
    state.clips = [{ id: 'c1', trackId: 't1', startBeat: 0 }];
    edit(() => { state.clips = []; });
    undo();
    assert.deepEqual(calls.filter(([n]) => n === 'showEmptyHint').at(-1), ['showEmptyHint', false]);
    redo();
    assert.deepEqual(calls.filter(([n]) => n === 'showEmptyHint').at(-1), ['showEmptyHint', true]);
  });

  test('a misspelt hook name is refused', () => {
    assert.throws(() => fillHooks({ renderHeader: () => {} }), /unknown hook/);
    assert.throws(() => { hooks.renderHeader = () => {}; }, TypeError);
  });
});
