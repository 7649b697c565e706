import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { view } from '../../../page/app/ui/view.js';
import { snapMove } from '../../../page/app/timeline/snap-move.js';
import { clip, freshArrangement } from '../support/arrangement-fixture.js';

describe('magnetic snapping of a moved clip', () => {
  beforeEach(() => {
    // 24 px a beat: the magnet reaches 1/3 beat. Clip a spans 10..14, b 20..22.
    freshArrangement({ clips: [clip('a', 't1', 10, 2), clip('b', 't2', 20, 1), clip('m', 't3', 0, 2)] });
    view.pxPerBeat = 24;
    view.drag = null;
    editor.playhead = 31;
  });

  test('edges, the playhead and 0 pull within 8 px, with either end of the clip; else the grid', () => {
    const moving = new Set(['m']);
    const cases = [
      // desired start, length, snap mode, expected start, what
      [14.2, 4, 'off', 14, 'its start onto another clip\'s end'],
      [5.8, 4, 'off', 6, 'its end onto another clip\'s start'],
      [30.75, 4, 'off', 31, 'the playhead'],
      [0.3, 4, 'off', 0, 'beat 0'],
      [16.5, 4, 'off', 16.5, 'nothing near, no grid'],
      [16.4, 4, 'beat', 16, 'nothing near, the grid'],
      [19.9, 4, 'bar', 20, 'the nearest of two candidates wins'],
    ];
    for (const [desired, len, mode, expected, what] of cases) {
      editor.snapMode = mode;
      assert.equal(snapMove(desired, len, new Set(moving), false), expected, what);
    }
    assert.equal(snapMove(14.2, 4, moving, true), 14.2, 'Alt switches the magnet off');
  });

  test('the moving clips themselves do not attract', () => {
    editor.snapMode = 'off';
    assert.equal(snapMove(14.2, 4, new Set(['a', 'm']), false), 14.2);
    assert.equal(state.clips.length, 3);
  });
});
