// The stress script's reading of ./test's output: the failing tests themselves, with the suite
// they ran in and their message, not the suites and files around them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { failedTests } from '../../scripts/failed-tests.mjs';

const LOG = `=== host and dsp (ctest)
The following tests FAILED:
\t 12 - Dispatch.AsyncCommandsRunSeveralAtATime (Failed)
\t 40 - Tool.Timeout (Timeout)
=== page (node:test)
# Subtest: a suite
    # Subtest: passes
    ok 1 - passes
      ---
      duration_ms: 1
      ...
    # Subtest: fails in code
    not ok 2 - fails in code
      ---
      duration_ms: 2
      location: '/w/tests/page/a.test.js:9:3'
      failureType: 'testCodeFailure'
      error: |-
        Expected values to be strictly equal:

        1 !== 2

      code: 'ERR_ASSERTION'
      ...
not ok 1 - a suite
  ---
  location: '/w/tests/page/a.test.js:3:1'
  failureType: 'subtestsFailed'
  error: '1 subtest failed'
  ...
=== program under Xvfb
not ok 4 - heard through the sound server
  ---
  location: '/w/tests/app/audio/b.test.js:78:1'
  failureType: 'testTimeoutFailure'
  error: 'test timed out after 300000ms'
  ...
`;

test('failing tests are named with their suite and message; passing tests and enclosing suites are not', () => {
  assert.deepEqual(failedTests(LOG), [
    { suite: 'host and dsp (ctest)', name: 'Dispatch.AsyncCommandsRunSeveralAtATime', location: '', message: 'Failed' },
    { suite: 'host and dsp (ctest)', name: 'Tool.Timeout', location: '', message: 'Timeout' },
    { suite: 'page (node:test)', name: 'fails in code', location: '/w/tests/page/a.test.js:9:3', message: 'Expected values to be strictly equal: 1 !== 2' },
    { suite: 'program under Xvfb', name: 'heard through the sound server', location: '/w/tests/app/audio/b.test.js:78:1', message: 'test timed out after 300000ms' },
  ]);
});

test('a clean run names nothing', () => {
  assert.deepEqual(failedTests('=== page (node:test)\nok 1 - fine\n# pass 1\n# fail 0\nall suites passed\n'), []);
});
