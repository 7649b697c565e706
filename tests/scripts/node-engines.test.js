import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { satisfies, unfitPackages } from '../../scripts/node-engines.mjs';

test('ranges as packages write them in engines', () => {
  const cases = [
    ['18.20.4', '>=18', true], ['18.20.4', '>=20', false], ['20.0.0', '>=20', true],
    ['18.20.4', '>= 18.17.0', true], ['18.16.9', '>=18.17', false],
    ['18.20.4', '>18', false], ['19.0.0', '>18', true], ['18.0.1', '>18.0.0', true],
    ['17.9.9', '<18', true], ['18.0.0', '<18', false], ['18.9.9', '<=18', true], ['19.0.0', '<=18', false],
    ['18.20.4', '18', true], ['18.20.4', '18.x', true], ['19.0.0', '18.x', false], ['16.0.0', '16.0.0', true],
    ['18.20.4', '^18.17.0', true], ['20.0.0', '^18.17.0', false], ['0.10.9', '^0.10.3', true], ['0.11.0', '^0.10.3', false],
    ['0.0.4', '^0.0.3', false], ['18.20.4', '~18.20.1', true], ['18.21.0', '~18.20', false], ['18.99.0', '~18', true],
    ['18.20.4', '^14.17.0 || ^16.13.0 || >=18.0.0', true], ['17.1.0', '^14.17.0 || ^16.13.0 || >=18.0.0', false],
    ['19.5.0', '^18 || >=20', false], ['18.20.4', '16 - 18', true], ['19.0.0', '16 - 18', false], ['18.5.0', '16 - 18.4.2', false],
    ['18.20.4', '>=16 <19', true], ['19.1.0', '>=16 <19', false], ['18.20.4', '*', true], ['18.20.4', '', true],
  ];
  for (const [version, range, fits] of cases) assert.equal(satisfies(version, range), fits, `${version} in "${range}"`);
});

test('an unreadable range is an error, not a pass', () => {
  assert.throws(() => satisfies('18.20.4', '>=eighteen'), /unreadable version "eighteen"/);
});

test('names the project and nested packages whose range excludes the Node.js found', () => {
  const lock = {
    name: 'sonavell',
    packages: {
      '': { version: '1.0.0', engines: { node: '>=20' } },
      'node_modules/a': { version: '2.0.0', engines: { node: '>=18' } },
      'node_modules/a/node_modules/@scope/b': { version: '3.1.0', engines: { node: '^20 || >=22' } },
      'node_modules/c': { version: '1.0.0', engines: { npm: '>=9' } },
    },
  };
  assert.deepEqual(unfitPackages(lock, '18.20.4'), [
    { name: 'sonavell', version: '1.0.0', needs: '>=20' },
    { name: '@scope/b', version: '3.1.0', needs: '^20 || >=22' },
  ]);
  assert.deepEqual(unfitPackages(lock, '22.1.0'), []);
});

test("the locked packages run on Debian 12's Node.js", () => {
  const lock = JSON.parse(readFileSync(new URL('../../package-lock.json', import.meta.url), 'utf8'));
  assert.deepEqual(unfitPackages(lock, '18.20.4'), []);
});
