// Byte answers of the command bridge in the real program: every byte value arrives in an
// ArrayBuffer the page owns, at sizes around the transport's buffers, and failures reject with
// the message itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { join } from 'node:path';
import { launchProgram, testHome } from '../support/program.js';

const CASES = [
  { name: 'empty.bin', size: 0 },
  { name: 'all-values.bin', size: 256 },
  { name: 'past-the-socket-buffers.bin', size: 20 * 1024 * 1024 + 7 },
];

// Byte i is a mix of i's bits, so a shifted, dropped or repeated piece changes the digest.
const contents = (size) => {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i++) bytes[i] = (i ^ (i >>> 8) ^ (i >>> 16)) & 255;
  return bytes;
};
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

const probe = (home) => `
const report = (m) => window.webkit.messageHandlers.testReport.postMessage(JSON.stringify(m));
addEventListener('load', async () => {
  const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
  const read = (name) => __SHELL__.core.invoke('read_file', { path: ${JSON.stringify(home)} + '/' + name });
  const answers = {};
  for (const name of ${JSON.stringify(CASES.map((c) => c.name))}) {
    let buffer;
    try {
      buffer = await read(name);
    } catch (failed) {
      answers[name] = { failed };
      continue;
    }
    const kind = Object.prototype.toString.call(buffer);
    const digest = hex(await crypto.subtle.digest('SHA-256', buffer));
    new Uint8Array(buffer).fill(1);  // the page owns its copy
    answers[name] = { kind, size: buffer.byteLength, digest, again: hex(await crypto.subtle.digest('SHA-256', await read(name))) };
  }
  const together = await Promise.all([read('all-values.bin'), read('empty.bin'), read('all-values.bin')]);
  report({
    answers,
    together: together.map((b) => b.byteLength),
    missing: await read('no-such.bin').then(() => 'answered', (e) => e),
    hidden: typeof window.__sonavellTakeBytes,
  });
});
`;

test('byte answers arrive whole, in ArrayBuffers of the page, and failures as their message', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-bytes-');
  for (const { name, size } of CASES) writeFileSync(join(home, name), contents(size));

  const run = launchProgram(home, [], probe(home));
  t.after(() => run.child.kill('SIGKILL'));
  const seen = await run.next('answers');
  for (const { name, size } of CASES) {
    const expected = sha256(contents(size));
    assert.deepEqual(seen.answers[name], { kind: '[object ArrayBuffer]', size, digest: expected, again: expected }, name);
  }
  assert.deepEqual(seen.together, [256, 0, 256], 'answers in flight together each reach their own call');
  assert.equal(typeof seen.missing, 'string', 'a failure rejects with the message string');
  assert.match(seen.missing, /^Could not read .*no-such\.bin: /);
  assert.equal(seen.hidden, 'undefined', 'only the page API holds the handoff');
});
