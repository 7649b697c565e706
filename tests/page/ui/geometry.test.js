import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { view } from '../../../page/app/ui/view.js';
import {
  beatToX, contentEnd, projectEnd, rowAt, rowY, trackH, trackIndex, trackTop, xToBeat,
} from '../../../page/app/ui/geometry.js';
import { gridSize, snap } from '../../../page/app/arrange/snapping.js';

const track = (id, fields = {}) => ({ id, name: id, mute: false, solo: false, ...fields });
// At 120 BPM an unmatched clip of `secs` seconds lasts 2 × secs beats.
const clip = (id, trackId, startBeat, secs) => ({ id, trackId, sourceId: 'x', startBeat, offset: 0, length: secs });

describe('view geometry', () => {
  beforeEach(() => {
    Object.assign(state, { bpm: 120, beatsPerBar: 4, tempos: [], tracks: [], clips: [] });
    Object.assign(view, { pxPerBeat: 24, scrollX: 0, scrollY: 0 });
    editor.snapMode = 'beat';
  });

  test('beats and screen x', () => {
    view.scrollX = 48;
    assert.equal(beatToX(2), 0);
    assert.equal(xToBeat(24), 3);
  });

  test('rows under a screen y, virtual rows below the last track', () => {
    state.tracks = [track('a', { height: 104 }), track('b', { height: 60 }), track('c')];
    const cases = [[-1, -1], [0, 0], [103, 0], [104, 1], [163, 1], [164, 2], [267, 2], [268, 3], [371, 3], [372, 4]];
    for (const [y, row] of cases) assert.equal(rowAt(y), row, `y ${y}`);
    view.scrollY = 104;
    assert.equal(rowAt(0), 1);
    assert.equal(rowY(1), 0);
    assert.equal(trackH(7), 104);
    assert.equal(trackIndex('c'), 2);
    assert.equal(trackIndex('zz'), -1);
  });

  test('row tops count virtual rows at the default height', () => {
    state.tracks = [track('a', { height: 80 }), track('b', { height: 80 })];
    assert.equal(trackTop(5), 472);
    assert.equal(trackTop(0), 0);
  });

  test('the song ends at the last clip that can be heard', () => {
    state.tracks = [track('long', { mute: true }), track('short')];
    state.clips = [clip('l', 'long', 0, 20), clip('s', 'short', 2, 3)];
    assert.equal(contentEnd(), 40);
    assert.equal(projectEnd(), 8);
    state.tracks[1].mute = true;
    assert.equal(projectEnd(), 40, 'with nothing audible the content end');
    state.tracks = [track('long'), track('short', { solo: true })];
    assert.equal(projectEnd(), 8);
    state.clips = [];
    assert.equal(projectEnd(), 0);
  });

  test('snapping to each grid, with halves rounding up and Alt or Off leaving the beat', () => {
    const cases = [
      ['beat', 2.49, 2], ['beat', 2.5, 3], ['bar', 5.9, 4], ['bar', 6, 8], ['half', 1.26, 1.5],
      ['quarter', 1.1, 1], ['quarter', 1.125, 1.25], ['off', 2.49, 2.49], ['beat', -0.5, -0],
    ];
    for (const [mode, beat, expected] of cases) {
      editor.snapMode = mode;
      assert.equal(snap(beat), expected, `${mode} ${beat}`);
    }
    editor.snapMode = 'bar';
    assert.equal(snap(5.9, true), 5.9);
    state.beatsPerBar = 3;
    assert.equal(gridSize(), 3);
    assert.equal(snap(4.4), 3);
  });
});
