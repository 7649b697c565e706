import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { installerHome } from './installer-runs.js';

test('the stem installer makes venv that takes the system\'s numpy and scipy, also over one made without them', (t) => {
  const { addonHome, install, hasLibraries } = installerHome(t, 'Install Stem Separation.command');
  const venv = join(addonHome, 'venv');
  // What an earlier installer left: an environment that sees no system packages.
  mkdirSync(addonHome, { recursive: true });
  execFileSync('/usr/bin/python3', ['-m', 'venv', '--without-pip', venv]);
  assert.equal(hasLibraries(venv), false);

  const run = install();
  assert.equal(run.status, 0, run.stdout + run.stderr);
  assert.match(readFileSync(join(venv, 'pyvenv.cfg'), 'utf8'), /^include-system-site-packages = true$/m);
  assert.equal(existsSync(join(venv, 'bin', 'pip')), false);
  assert.ok(hasLibraries(venv));
  assert.match(run.stdout, /"ok": true/);
  assert.match(run.stdout, /Done\. Go back to Sonavell and click Check again\./);
});
