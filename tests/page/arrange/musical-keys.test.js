import { test } from 'node:test';
import assert from 'node:assert/strict';
import { keyInfo, keysMatch } from '../../../page/app/arrange/musical-keys.js';

const major = (pc) => ({ pc, mode: 'major' });
const minor = (pc) => ({ pc, mode: 'minor' });

test('keyInfo names keys with their Camelot codes', () => {
  const cases = [
    [major(0), 0, 'C', '8B'],
    [minor(9), 0, 'Am', '8A'],
    [major(6), 0, 'F#', '2B'],
    [minor(3), 0, 'Ebm', '2A'],
    [minor(9), 3, 'Cm', '5A'],
    [major(11), 1, 'C', '8B'], // wraps past B
    [major(0), -1, 'B', '1B'], // and below C
    [major(0), 12.4, 'C', '8B'], // whole semitones only
    [minor(0), 1.6, 'Dm', '7A'],
  ];
  for (const [key, semis, name, camelot] of cases) {
    const info = keyInfo(key, semis);
    assert.equal(info.name, name, `${JSON.stringify(key)} + ${semis}`);
    assert.equal(info.camelot, camelot);
    assert.equal(info.num, Number.parseInt(camelot, 10));
    assert.equal(info.minor, key.mode === 'minor');
  }
  assert.equal(keyInfo(null), null);
  assert.equal(keyInfo(undefined, 2), null);
});

test('every key has its own Camelot code', () => {
  const codes = new Set();
  for (let pc = 0; pc < 12; pc++) for (const key of [major(pc), minor(pc)]) codes.add(keyInfo(key).camelot);
  assert.equal(codes.size, 24);
});

test('keysMatch: the same or a neighbouring number, or the relative key', () => {
  const a8 = keyInfo(minor(9));
  const cases = [
    [a8, keyInfo(minor(9)), true], // 8A
    [a8, keyInfo(minor(2)), true], // 7A
    [a8, keyInfo(minor(4)), true], // 9A
    [a8, keyInfo(major(0)), true], // 8B
    [keyInfo(major(4)), keyInfo(major(11)), true], // 12B and 1B
    [a8, keyInfo(major(7)), false], // 9B
    [a8, keyInfo(minor(11)), false], // 10A
    [a8, null, false],
    [null, a8, false],
  ];
  for (const [a, b, expected] of cases) assert.equal(keysMatch(a, b), expected, `${a?.camelot} ${b?.camelot}`);
});
