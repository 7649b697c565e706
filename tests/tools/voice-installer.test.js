import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { installerHome } from './installer-runs.js';

test('the installer makes voice-venv from the system Python, downloads nothing and logs', (t) => {
  const { addonHome, install, hasLibraries } = installerHome(t, 'Install Voice Changer.command');
  const first = install();
  assert.equal(first.status, 0, first.stdout + first.stderr);
  const venv = join(addonHome, 'voice-venv');
  const config = readFileSync(join(venv, 'pyvenv.cfg'), 'utf8');
  assert.match(config, /^home = \/usr\/bin$/m);
  assert.match(config, /^include-system-site-packages = true$/m);
  assert.equal(existsSync(join(venv, 'bin', 'pip')), false);
  assert.ok(hasLibraries(venv));

  const log = readFileSync(join(addonHome, 'voice-install.log'), 'utf8');
  assert.match(log, /Installing the voice tools into /);
  assert.match(log, /"ok": true/);
  assert.match(log, /Done\. Go back to Sonavell and click Check again\./);

  const again = install();
  assert.equal(again.status, 0, again.stderr);
  assert.equal(readFileSync(join(addonHome, 'voice-install.log'), 'utf8').match(/Installing the voice tools/g).length, 2);
});
