// The library list's pure rules: natural file order, column sort, "Show matches", and stems'
// shared timing in a plain browser (no bridge: no timing file, yet one timing per folder).
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { ui } from '../../../page/app/ui/ui.js';
import { sortByPath } from '../../../page/app/library/natural-order.js';
import { nextSort, sortSources, sortValue } from '../../../page/app/library/lib-sort.js';
import { isMatch, matchReference, tempoCompatible } from '../../../page/app/library/matches.js';
import { syncStemGroups } from '../../../page/app/library/stem-sync.js';
import { stemTimingFiles } from '../../../page/app/library/stem-timing.js';

globalThis.localStorage = { getItem: () => null, setItem: () => {} };

const A_MINOR = { pc: 9, mode: 'minor' }; // 8A
const E_MINOR = { pc: 4, mode: 'minor' }; // 9A
const song = (name, fields = {}) => ({ id: name, name, path: name, bpm: null, duration: null, ...fields });

test('paths sort naturally, ignoring case and accents', () => {
  const paths = ['Track 10.mp3', 'track 2.mp3', 'Track 1.wav', 'b/elan 20.flac', 'b/Élan 3.flac', 'a/x.mp3', 'B/Zed.mp3', 'b/Elan 4.flac'];
  assert.deepEqual(sortByPath(paths.map((path) => ({ path }))).map((e) => e.path),
    ['a/x.mp3', 'b/Élan 3.flac', 'b/Elan 4.flac', 'b/elan 20.flac', 'B/Zed.mp3', 'Track 1.wav', 'track 2.mp3', 'Track 10.mp3']);
});

describe('column sort', () => {
  test('sort values: name without extension, path, Camelot order, tempo and length', () => {
    const src = song('Sub/Night Drive.MP3', { name: 'Night Drive.MP3', path: 'Sub/Night Drive.MP3', key: A_MINOR, bpm: 0, duration: 61 });
    assert.deepEqual(['name', 'folder', 'key', 'bpm', 'dur'].map((column) => sortValue(src, column)),
      ['night drive', 'sub/night drive.mp3', 16, null, 61]);
    assert.equal(sortValue(song('x', { key: { pc: 0, mode: 'major' } }), 'key'), 17, '8B right after 8A');
  });

  test('missing tempos sort last both ways; equal values keep library order', () => {
    const list = [song('a', { bpm: 128 }), song('b'), song('c', { bpm: 90 }), song('d', { bpm: 128 }), song('e', { bpm: 0 })];
    const names = (dir) => sortSources(list, 'bpm', dir).map((s) => s.name);
    assert.deepEqual(names(1), ['c', 'a', 'd', 'b', 'e']);
    assert.deepEqual(names(-1), ['a', 'd', 'c', 'b', 'e']);
  });

  test('keys: 1A before 1B before 2A, unknown keys last', () => {
    const list = [song('2A', { key: { pc: 7, mode: 'minor' } }), song('none'), song('1B', { key: { pc: 11, mode: 'major' } }), song('1A', { key: { pc: 8, mode: 'minor' } })];
    assert.deepEqual(sortSources(list, 'key', 1).map((s) => s.name), ['1A', '1B', '2A', 'none']);
  });

  test('texts compare character by character', () => {
    const list = [song('b.wav'), song('B2.wav'), song('a10.wav'), song('a9.wav')];
    assert.deepEqual(sortSources(list, 'name', 1).map((s) => s.name), ['a10.wav', 'a9.wav', 'b.wav', 'B2.wav']);
  });

  test('heading clicks: ascending, descending, off; another column starts ascending', () => {
    let sort = { key: null, dir: 1 };
    const seen = [];
    for (const column of ['bpm', 'bpm', 'bpm', 'key', 'name']) seen.push(Object.values((sort = nextSort(sort, column))));
    assert.deepEqual(seen, [['bpm', 1], ['bpm', -1], [null, 1], ['key', 1], ['name', 1]]);
  });
});

describe('matches', () => {
  beforeEach(() => {
    editor.sources.clear();
    editor.selection.clear();
    state.clips = [];
    ui.activeLibId = null;
  });

  test('tempos within 6 %, also at double or half speed', () => {
    const cases = [[128, 128, true], [128, 64, true], [128, 256, true], [128, 135.5, true], [128, 136, false],
      [128, 120.5, true], [128, 120, false], [128, 0, false], [0, 128, false], [128, null, false], [100, 52.5, true], [100, 47, false]];
    for (const [reference, bpm, expected] of cases) assert.equal(tempoCompatible(reference, bpm), expected, `${reference} ~ ${bpm}`);
  });

  test('a song matches by tempo and key; the reference itself always does', () => {
    const reference = song('ref', { bpm: 128, key: A_MINOR });
    const ref = { src: reference, semis: 0 };
    const cases = [
      [song('half 9A', { bpm: 64, key: E_MINOR }), true],
      [song('6.25 % away', { bpm: 136, key: A_MINOR }), false],
      [song('no key', { bpm: 128 }), false],
      [song('relative major 8B', { bpm: 127, key: { pc: 0, mode: 'major' } }), true],
      [song('far key 2A', { bpm: 128, key: { pc: 7, mode: 'minor' } }), false],
    ];
    for (const [src, expected] of cases) assert.equal(isMatch(ref, src), expected, src.name);
    assert.equal(isMatch(ref, reference), true);
    assert.equal(isMatch({ src: song('unknown'), semis: 0 }, song('unknown')), false, 'another song without tempo');
  });

  test('the first selected clip in arrangement order is the reference, with its pitch shift', () => {
    const a = song('a', { bpm: 128, key: A_MINOR });
    const b = song('b', { bpm: 128, key: A_MINOR });
    for (const src of [a, b]) editor.sources.set(src.id, src);
    state.clips = [{ id: 'c1', sourceId: 'a', pitch: 0 }, { id: 'c2', sourceId: 'b', pitch: 2 }];
    ui.activeLibId = 'a';
    assert.equal(matchReference().src, a, 'nothing selected: the active library song');
    editor.selection.add('c2');
    const ref = matchReference();
    assert.deepEqual([ref.src, ref.semis], [b, 2]);
    // +2 semitones from 8A (A minor) is 10A (B minor): 11A matches, 8A no longer does
    assert.equal(isMatch(ref, song('11A', { bpm: 128, key: { pc: 6, mode: 'minor' } })), true);
    assert.equal(isMatch(ref, song('8A', { bpm: 128, key: A_MINOR })), false);
    editor.selection.clear();
    ui.activeLibId = null;
    assert.equal(matchReference(), null);
  });
});

test('without the bridge, stems of one relative folder still share their lead\'s timing', async () => {
  stemTimingFiles.clear();
  const stems = ['vocals.wav', 'drums.wav', 'bass.wav'].map((name) => ({
    id: `Lib/S (4 stems)/${name}`, name, path: `S (4 stems)/${name}`, folder: 'Lib', file: null,
    bpm: name === 'drums.wav' ? 120 : 118, detectedBpm: 119, firstBeat: 0, beatmatch: true,
  }));
  const changes = await syncStemGroups(stems);
  assert.deepEqual(changes.map((c) => c.src.name), ['vocals.wav', 'bass.wav']);
  assert.deepEqual(stems.map((s) => s.bpm), [120, 120, 120]);
  assert.equal(stemTimingFiles.size, 0, 'no timing file is read or written');
});
