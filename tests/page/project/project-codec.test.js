// The project file's bytes: header, raw-DEFLATE body checked against Node's zlib, headerless
// files, lenient UTF-8 and the inflate limit.
import '../support/web-platform.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import {
  MAX_INFLATED_BYTES, PROJECT_MIME, decodeProject, encodeProject, isProjectDocument, projectNameOf,
} from '../../../page/app/project/codec.js';

const document = {
  app: 'Corvessa', version: 1, savedAt: '2026-01-02T03:04:05.678Z', copyMedia: false,
  project: { bpm: 128, tracks: [{ id: 't1', name: 'Bässe \u{1F3B8}' }], clips: [] },
  view: { pxPerBeat: 24 }, sources: [],
};

const bytesOf = async (blob) => new Uint8Array(await blob.arrayBuffer());
const headed = (flag, body) => Buffer.concat([Buffer.from('CORVESSA'), Buffer.from([1, flag, 0, 0]), body]);

test('a saved file is the 12-byte header and a raw DEFLATE body that zlib inflates to the document', async () => {
  const blob = await encodeProject(document);
  assert.equal(blob.type, PROJECT_MIME);
  const bytes = await bytesOf(blob);
  assert.deepEqual([...bytes.subarray(0, 12)], [...Buffer.from('CORVESSA'), 1, 1, 0, 0]);
  const text = zlib.inflateRawSync(bytes.subarray(12)).toString('utf8');
  assert.equal(text, JSON.stringify(document));
  assert.deepEqual(await decodeProject(bytes), document);
  assert.deepEqual(await decodeProject(bytes.buffer), document, 'an ArrayBuffer reads the same');
});

test('without a compression stream the body is plain JSON with flag 0, and it opens', async () => {
  const saved = globalThis.CompressionStream;
  delete globalThis.CompressionStream;
  try {
    const bytes = await bytesOf(await encodeProject(document));
    assert.equal(bytes[9], 0);
    assert.equal(Buffer.from(bytes.subarray(12)).toString('utf8'), JSON.stringify(document));
    assert.deepEqual(await decodeProject(bytes), document);
  } finally {
    globalThis.CompressionStream = saved;
  }
});

test('bodies zlib wrote, plain bodies under any other flag, and headerless files all read', async () => {
  const json = Buffer.from(JSON.stringify(document));
  const cases = [
    ['zlib raw deflate, header version 2', Buffer.concat([Buffer.from('CORVESSA'), Buffer.from([2, 1, 7, 7]), zlib.deflateRawSync(json)])],
    ['flag 0', headed(0, json)],
    ['flag 2', headed(2, json)],
    ['headerless', json],
    ['headerless with a byte-order mark', Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), json])],
  ];
  for (const [name, bytes] of cases) assert.deepEqual(await decodeProject(bytes), document, name);
});

test('a file shorter than the header is read as plain text', async () => {
  assert.deepEqual(await decodeProject(Buffer.from('{"a":1}')), { a: 1 });
  await assert.rejects(decodeProject(Buffer.from('CORVESSA\x01')));
});

test('invalid UTF-8 becomes replacement characters instead of failing', async () => {
  const bytes = Buffer.concat([Buffer.from('{"name":"caf'), Buffer.from([0xe9, 0xff]), Buffer.from('"}')]);
  assert.deepEqual(await decodeProject(headed(0, bytes)), { name: 'caf\uFFFD\uFFFD' });
});

test('a damaged body or text that is not JSON fails', async () => {
  await assert.rejects(decodeProject(headed(1, Buffer.from([0xff, 0xff, 0xff, 0xff]))));
  await assert.rejects(decodeProject(headed(0, Buffer.from('not json'))));
  await assert.rejects(decodeProject(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0, 0, 0, 0, 0, 0])));
});

test('a small file that inflates past the limit is refused without inflating it all', async () => {
  const bomb = zlib.deflateRawSync(Buffer.alloc(MAX_INFLATED_BYTES + 1024, 0x20), { level: 1 });
  assert.ok(bomb.length < 2_000_000);
  await assert.rejects(decodeProject(headed(1, bomb)), /more than 256 MB/);
});

test('only an object with app "Corvessa" and an object project is a project', () => {
  const cases = [
    [document, true],
    [{ app: 'Corvessa', project: {} }, true],
    [{ app: 'Other', project: {} }, false],
    [{ project: {} }, false],
    [{ app: 'Corvessa' }, false],
    [{ app: 'Corvessa', project: 'text' }, false],
    [{ app: 'Corvessa', project: [] }, false],
    [{ app: 'Corvessa', project: null }, false],
    [[{ app: 'Corvessa', project: {} }], false],
    ['Corvessa', false],
    [null, false],
  ];
  for (const [value, expected] of cases) assert.equal(isProjectDocument(value), expected, JSON.stringify(value));
});

test('project names drop the project extensions in any case', () => {
  const cases = [['Live Set.corvessa', 'Live Set'], ['Old Mix.corvessa.json', 'Old Mix'], ['A.CORVESSA', 'A'],
    ['mix.json', 'mix.json'], ['x.corvessa.bak', 'x.corvessa.bak']];
  for (const [file, name] of cases) assert.equal(projectNameOf(file), name);
});
