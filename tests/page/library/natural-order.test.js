// The library's file order: numbers by value, case and accents ignored, ties in the order given.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sortByPath } from '../../../page/app/library/natural-order.js';

const sorted = (paths) => sortByPath(paths.map((path) => ({ path }))).map((entry) => entry.path);

const CASES = [
  ['digit runs by value', ['Track 10.mp3', 'Track 2.mp3', 'Track 1.mp3', 'Track 100.mp3', 'Track 11.mp3'],
    ['Track 1.mp3', 'Track 2.mp3', 'Track 10.mp3', 'Track 11.mp3', 'Track 100.mp3']],
  ['several runs in one path', ['Disc 2/7.wav', 'Disc 10/1.wav', 'Disc 2/12.wav', 'Disc 1/30.wav'],
    ['Disc 1/30.wav', 'Disc 2/7.wav', 'Disc 2/12.wav', 'Disc 10/1.wav']],
  ['leading zeros count for nothing; equal numbers keep their order', ['a 010', 'a 9', 'a 007', 'a 7', 'a 00', 'a 0', 'a 08'],
    ['a 00', 'a 0', 'a 007', 'a 7', 'a 08', 'a 9', 'a 010']],
  ['a number against other characters compares as a digit', ['a~', 'a_1', 'a:', 'a1', 'a-1', 'a 1', 'a.1', 'aA', 'a'],
    ['a', 'a 1', 'a-1', 'a.1', 'a1', 'a:', 'a_1', 'aA', 'a~']],
  ['a path before the longer paths it starts', ['ab', 'a1b', 'a', 'a1', 'a/'],
    ['a', 'a/', 'a1', 'a1b', 'ab']],
  ['case ignored; equal keys keep their order', ['b', 'B', 'a', 'A', 'Ab', 'aB'],
    ['a', 'A', 'Ab', 'aB', 'b', 'B']],
  ['accents ignored, composed or not', ['école', 'Ecole', 'e\u0301cole', 'eclair', 'ÉZÉ', 'ecoles'],
    ['eclair', 'école', 'Ecole', 'e\u0301cole', 'ecoles', 'ÉZÉ']],
  ['letters without a decomposition after the plain ones', ['øre', 'zebra', 'İstanbul', 'istanbul', 'Ärger', 'arger', '😀 song', '한국', 'ß'],
    ['Ärger', 'arger', 'İstanbul', 'istanbul', 'zebra', 'ß', 'øre', '한국', '😀 song']],
  ['accented folders and numbered files together', ['b/elan 20.flac', 'b/Élan 3.flac', 'B/Zed.mp3', 'b/Elan 4.flac', 'a/x.mp3'],
    ['a/x.mp3', 'b/Élan 3.flac', 'b/Elan 4.flac', 'b/elan 20.flac', 'B/Zed.mp3']],
  ['numbers of 16 digits and more by value too', ['n 100000000000000000', 'n 99999999999999999', 'n 20000000000000000000', 'n 0000000000000000000005', 'n 9999999999999999'],
    ['n 0000000000000000000005', 'n 9999999999999999', 'n 99999999999999999', 'n 100000000000000000', 'n 20000000000000000000']],
  ['nothing to sort', [], []],
];

test('paths sort naturally, ignoring case and accents', () => {
  for (const [name, paths, expected] of CASES) assert.deepEqual(sorted(paths), expected, name);
});

test('the entries themselves are sorted in place', () => {
  const entries = ['x 2', 'x 1'].map((path) => ({ path }));
  const [second, first] = entries;
  assert.equal(sortByPath(entries), entries);
  assert.deepEqual(entries, [first, second]);
  assert.equal(entries[0], first);
});

// Against a comparison that walks two paths side by side: digit runs by their value as big
// integers, every other character by its code, the shorter path first when one starts the other.
function fold(path) {
  return path.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
}

function walkCompare(a, b) {
  const [x, y] = [fold(a), fold(b)];
  const run = (s, i) => /^\d*/.exec(s.slice(i))[0];
  let i = 0;
  let j = 0;
  while (i < x.length && j < y.length) {
    const [rx, ry] = [run(x, i), run(y, j)];
    if (rx && ry) {
      const [vx, vy] = [BigInt(rx), BigInt(ry)];
      if (vx !== vy) return vx < vy ? -1 : 1;
      i += rx.length;
      j += ry.length;
    } else {
      if (x[i] !== y[j]) return x.charCodeAt(i) - y.charCodeAt(j);
      i++;
      j++;
    }
  }
  return (x.length - i) - (y.length - j);
}

test('generated paths sort as the side-by-side comparison orders them', () => {
  const pieces = ['0', '00', '1', '7', '10', '99', 'a', 'B', 'é', 'E\u0301', ' ', '-', '/', '.', '_', 'ø', '😀'];
  let seed = 7;
  const pick = () => pieces[(seed = (seed * 48271) % 2147483647) % pieces.length];
  for (let round = 0; round < 200; round++) {
    const paths = Array.from({ length: 25 }, () => Array.from({ length: 1 + (seed % 6) }, pick).join(''));
    const expected = paths.map((path, index) => ({ path, index }))
      .sort((a, b) => walkCompare(a.path, b.path) || a.index - b.index).map((entry) => entry.path);
    assert.deepEqual(sorted(paths), expected, JSON.stringify(paths));
  }
});
