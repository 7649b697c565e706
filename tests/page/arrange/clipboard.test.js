import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { copySelection, cutSelection, deleteSelection, duplicateSelection, paste, repeatSelection, selectAll } from '../../../page/app/arrange/clipboard.js';
import { PASTE_ATTRS, pasteAttributes, pasteAttrItems } from '../../../page/app/arrange/paste-attributes.js';
import { groupSelection, ungroupSelection } from '../../../page/app/arrange/groups.js';
import { undoStack } from '../../../page/app/arrange/undo.js';
import { defaultFx } from '../../../page/app/arrange/fx-record.js';
import { assertOneUndoStep, assertRefused, clip, clipById, freshArrangement, messages, select } from '../support/arrangement-fixture.js';

const trackOf = (c) => state.tracks.findIndex((t) => t.id === c.trackId);
const added = (before) => state.clips.filter((c) => !before.includes(c.id));

describe('the clipboard', () => {
  beforeEach(() => freshArrangement({
    clips: [clip('c1', 't2', 4, 2), clip('c2', 't4', 6, 1, { group: 'g1' }), clip('c3', 't4', 8, 1, { group: 'g1' }), clip('c4', 't1', 0, 1)],
  }));

  test('copy with nothing selected says nothing and keeps the clipboard', () => {
    assert.equal(copySelection(), false);
    assert.deepEqual([messages, editor.clipboard], [[], null]);
  });

  test('paste adds tracks until the copied rows exist, keeps the copies grouped together, and moves the cursor', () => {
    select('c1', 'c2', 'c3');
    assert.equal(copySelection(), true);
    assert.equal(messages.at(-1), 'Copied 3 clips');
    assert.deepEqual(editor.clipboard.map((e) => [e.rel, e.row]), [[0, 0], [2, 2], [4, 2]]);
    editor.focusTrackId = 't4';
    editor.playhead = 10;
    const ids = state.clips.map((c) => c.id);
    const selected = assertOneUndoStep(() => {
      paste();
      return [...editor.selection];
    });
    const pasted = added(ids);
    assert.equal(state.tracks.length, 6, 'rows focus + 0 and focus + 2 exist');
    assert.deepEqual(state.tracks.slice(4).map((t) => t.name), ['Track 5', 'Track 6']);
    assert.deepEqual(pasted.map((c) => [trackOf(c), c.startBeat]), [[3, 10], [5, 12], [5, 14]]);
    assert.equal(pasted[1].group, pasted[2].group, 'copies grouped with each other stay so');
    assert.notEqual(pasted[1].group, 'g1', 'apart from the clips they copy');
    assert.deepEqual(selected, pasted.map((c) => c.id));
    assert.equal(editor.playhead, 16, 'the cursor goes to the latest end');
    paste();
    assert.deepEqual(added(ids).slice(3).map((c) => c.startBeat), [16, 18, 20], 'a second paste lines up behind the first');
  });

  test('while playing the cursor stays; with no focused track the paste goes to row 0', () => {
    select('c4');
    copySelection();
    editor.playing = true;
    editor.playhead = 3;
    paste();
    assert.equal(editor.playhead, 3);
    assert.equal(state.clips.at(-1).trackId, 't1');
  });

  test('refusals and cut', () => {
    assertRefused(() => paste(), 'Nothing copied yet');
    assertRefused(() => duplicateSelection(), 'Select a clip to duplicate');
    assertRefused(() => repeatSelection(4), 'Select a clip to repeat');
    assertRefused(() => deleteSelection(), undefined);
    assertRefused(() => groupSelection(), 'Select two or more clips to group (Shift+click, or drag a box)');
    assertRefused(() => ungroupSelection(), 'No grouped clips selected');
    select('c1');
    assertOneUndoStep(() => cutSelection());
    assert.equal(clipById('c1'), undefined);
    assert.equal(editor.clipboard.length, 1);
  });

  test('duplicate goes one span later; repeat fills back to back with its own groups and keeps the selection', () => {
    select('c2', 'c3');
    const ids = state.clips.map((c) => c.id);
    const selected = assertOneUndoStep(() => {
      duplicateSelection();
      return [...editor.selection];
    });
    const dup = added(ids);
    assert.deepEqual(dup.map((c) => c.startBeat), [10, 12], 'span 6..10 is 4 beats');
    assert.deepEqual(selected, dup.map((c) => c.id));
    select('c1');
    const before = state.clips.map((c) => c.id);
    assertOneUndoStep(() => repeatSelection(4));
    assert.deepEqual(added(before).map((c) => c.startBeat), [8, 12, 16]);
    assert.deepEqual([...editor.selection], ['c1']);
    assert.equal(messages.at(-1), 'Repeated 4 times — Ctrl+Z to undo');
    select('c2', 'c3');
    const before2 = state.clips.map((c) => c.id);
    repeatSelection(3);
    const groups = added(before2).map((c) => c.group);
    assert.equal(groups[0], groups[1]);
    assert.notEqual(groups[0], groups[2], 'each repetition has its own group');
  });

  test('grouping puts clips of two groups into one; ungrouping one member frees its whole group', () => {
    state.clips.push(clip('c5', 't3', 0, 1, { group: 'g2' }));
    select('c1', 'c2', 'c5');
    assertOneUndoStep(() => groupSelection());
    const g = clipById('c1').group;
    assert.deepEqual(['c2', 'c5'].map((id) => clipById(id).group), [g, g]);
    assert.equal(clipById('c3').group, 'g1', 'an unselected member stays in its old group');
    assert.equal(messages.at(-1), 'Grouped 3 clips — they now move together (Ctrl+Alt+Shift+G ungroups)');
    select('c3');
    assertOneUndoStep(() => ungroupSelection());
    assert.equal(clipById('c3').group, undefined);
    select('c5');
    ungroupSelection();
    assert.ok(['c1', 'c2', 'c5'].every((id) => clipById(id).group === undefined));
  });

  test('select all takes no step', () => {
    selectAll();
    assert.equal(editor.selection.size, 4);
    assert.equal(undoStack.length, 0);
  });
});

describe('paste attributes', () => {
  const source = () => clip('src', 't1', 0, 4, {
    gain: 0.5, gainPts: [{ r: 0, v: 1 }, { r: 2, v: 0.3 }], pan: -0.4, panPts: [{ r: 1, v: 0.2 }],
    fadeIn: 1, fadeOut: 0.5, fadeInCurve: 'fast', fadeOutCurve: 'sharp', pitch: -3, reverse: true,
  });
  const target = () => clip('dst', 't3', 8, 4, { gain: 2, fadeIn: 2, fadeInCurve: 'slow', pitch: 5 });

  const sourceFx = () => ({ ...defaultFx(), eq: { bass: 4, treble: 0 }, filter: 0.5 });

  beforeEach(() => {
    freshArrangement({ clips: [source(), target()] });
    Object.assign(state.tracks[0], { volume: 0.7, pan: 0.3, fx: sourceFx(), env: { volume: [{ beat: 0, v: 1 }] } });
    state.tracks[2].env = { pan: [{ beat: 1, v: 0 }] };
  });

  const fields = (c) => [c.gain, c.gainPts, c.pan, c.panPts, c.fadeIn, c.fadeOut, c.fadeInCurve, c.fadeOutCurve, c.pitch, c.reverse];
  const cases = [
    ['volume', (c) => [c.gain, c.gainPts], [0.5, [{ r: 0, v: 1 }, { r: 2, v: 0.3 }]]],
    ['pan', (c) => [c.pan, c.panPts], [-0.4, [{ r: 1, v: 0.2 }]]],
    ['fades', (c) => [c.fadeIn, c.fadeOut, c.fadeInCurve, c.fadeOutCurve], [1, 0.5, 'fast', 'sharp']],
    ['pitch', (c) => [c.pitch, c.reverse], [-3, true]],
  ];
  for (const [kind, read, expected] of cases) {
    test(`${kind} changes only its own fields`, () => {
      select('src');
      copySelection();
      select('dst');
      const untouched = fields(clipById('dst'));
      const trackBefore = JSON.stringify(state.tracks);
      assertOneUndoStep(() => pasteAttributes(kind));
      assert.deepEqual(read(clipById('dst')), expected);
      const now = fields(clipById('dst'));
      const changedAt = new Set(read(Object.fromEntries(['gain', 'gainPts', 'pan', 'panPts', 'fadeIn', 'fadeOut', 'fadeInCurve', 'fadeOutCurve', 'pitch', 'reverse'].map((k, i) => [k, i]))));
      untouched.forEach((v, i) => { if (!changedAt.has(i)) assert.deepEqual(now[i], v, `field ${i} kept`); });
      assert.equal(JSON.stringify(state.tracks), trackBefore, 'tracks untouched');
      const label = PASTE_ATTRS.find((p) => p.kind === kind).label.split(' (')[0].toLowerCase();
      assert.equal(messages.at(-1), `Pasted ${label} onto 1 clip`);
    });
  }

  test('effects and mix go to the tracks of the selected clips; all does everything', () => {
    select('src');
    copySelection();
    select('dst');
    // Redo rebuilds every record from its snapshot, so what the targets share is checked before.
    state.clips.push(clip('dst2', 't4', 0, 1));
    select('dst', 'dst2');
    assertOneUndoStep(() => {
      pasteAttributes('effects');
      const records = [state.tracks[0], state.tracks[2], state.tracks[3], editor.copiedAttrs.track];
      for (const key of ['fx', 'env']) assert.equal(new Set(records.map((r) => r[key])).size, 4, `every ${key} record its own`);
    });
    assert.deepEqual([state.tracks[2].fx, state.tracks[2].env], [sourceFx(), { volume: [{ beat: 0, v: 1 }] }]);
    assert.deepEqual(state.tracks[3].fx, state.tracks[2].fx);
    select('dst');
    assert.deepEqual([state.tracks[2].volume, state.tracks[2].pan], [1, 0]);
    pasteAttributes('mix');
    assert.deepEqual([state.tracks[2].volume, state.tracks[2].pan], [0.7, 0.3]);
    assert.equal(messages.at(-1), 'Pasted track volume and pan onto 1 clip');
    select('dst', 'dst2');
    pasteAttributes();
    assert.deepEqual(fields(clipById('dst2')), fields(clipById('src')));
    assert.equal(messages.at(-1), 'Pasted all settings onto 2 clips');
  });

  test('from a clip without fades or lines: 0-length linear fades, and the target\'s own points and automation go', () => {
    state.clips[0] = clip('src', 't2', 0, 4);
    Object.assign(clipById('dst'), { gainPts: [{ r: 1, v: 0.5 }], panPts: [{ r: 1, v: -1 }] });
    select('src');
    copySelection();
    select('dst');
    pasteAttributes('fades');
    const dst = clipById('dst');
    assert.deepEqual([dst.fadeIn, dst.fadeOut, 'fadeInCurve' in dst, 'fadeOutCurve' in dst], [0, 0, false, false]);
    pasteAttributes('volume');
    assert.deepEqual([dst.gain, 'gainPts' in dst], [1, false], 'no stale gain points');
    pasteAttributes('pan');
    assert.deepEqual([dst.pan, 'panPts' in dst], [0, false], 'no stale pan points');
    pasteAttributes('effects');
    assert.equal('env' in state.tracks[2], false);
  });

  test('the settings come from the copied clip that starts first, on a tie the one earlier in the arrangement', () => {
    state.clips.unshift(clip('late', 't2', 6, 1, { gain: 0.9 }));
    state.clips.push(clip('tie', 't2', 0, 1, { gain: 0.1 }), clip('other', 't4', 12, 1));
    select('late', 'tie', 'src');
    copySelection();
    select('other');
    pasteAttributes('volume');
    assert.deepEqual([clipById('other').gain, clipById('other').gainPts], [0.5, [{ r: 0, v: 1 }, { r: 2, v: 0.3 }]]);
  });

  test('refusals and the menu items', () => {
    select('dst');
    assertRefused(() => pasteAttributes(), 'Copy a clip first (Ctrl+C), then select clips to paste its settings onto');
    select('src');
    copySelection();
    select();
    assertRefused(() => pasteAttributes(), 'Select the clips to paste the settings onto');
    const items = pasteAttrItems();
    assert.deepEqual(items.map((i) => i.label), PASTE_ATTRS.map((p) => p.label));
    assert.deepEqual(items.map((i) => i.key ?? null), ['Ctrl+Shift+V', null, null, null, null, null, null]);
  });
});
