import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { idNumber, newId, raiseUidPastLoaded } from '../../../page/app/arrange/ids.js';

beforeEach(() => {
  editor.uid = 1;
  Object.assign(state, { tracks: [], clips: [], tempos: [], markers: [], regions: [] });
});

test('one counter serves every prefix', () => {
  assert.deepEqual(['t', 'c', 'g', 'm', 'tm', 'region'].map(newId), ['t1', 'c2', 'g3', 'm4', 'tm5', 'region6']);
});

test('after loading, the next id lies past the highest id of any kind, groups included', () => {
  editor.uid = 12;
  state.tracks = [{ id: 't3' }];
  state.clips = [{ id: 'c9', group: 'g57' }, { id: 'c40' }];
  state.tempos = [{ id: 'tm20' }];
  state.markers = [{ id: 'm2' }];
  state.regions = [{ id: 'region31' }];
  raiseUidPastLoaded();
  assert.equal(newId('c'), 'c58');
  state.regions = [{ id: 'region4' }];
  raiseUidPastLoaded();
  assert.equal(newId('t'), 't60', 'the counter never goes back');
});

test('ids that are not safe numbers never break the counter', () => {
  const bad = [['c99999999999999999999', null], ['t1e400', 1], ['m', null], [undefined, null], [{ id: 5 }, null],
    ['tm9007199254740991', null], [42, 42], ['9', 9], ['region007', 7]];
  for (const [id, number] of bad) assert.equal(idNumber(id), number, String(id));
  state.clips = [{ id: 'c99999999999999999999' }, { id: null, group: 'g1e999' }, { id: 'c8' }];
  state.tracks = [null];
  raiseUidPastLoaded();
  assert.equal(editor.uid, 9);
  editor.uid = NaN;
  raiseUidPastLoaded();
  assert.equal(newId('c'), 'c9');
  assert.equal(newId('c'), 'c10');
});
