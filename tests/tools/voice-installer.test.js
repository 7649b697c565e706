import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { workFolder } from './tool-runs.js';

const installer = fileURLToPath(new URL('../../resources/Install Voice Changer.command', import.meta.url));

test('the installer makes voice-venv from the system Python, downloads nothing and logs', (t) => {
  const home = workFolder(t);
  const decoys = join(home, 'decoys');
  mkdirSync(decoys);
  // A python3 first on PATH that must not be used.
  writeFileSync(join(decoys, 'python3'), '#!/bin/sh\necho "the wrong python" >&2\nexit 1\n');
  chmodSync(join(decoys, 'python3'), 0o755);
  const env = { HOME: home, XDG_DATA_HOME: join(home, 'data'), PATH: `${decoys}:/usr/bin:/bin` };
  const install = () => spawnSync('bash', [installer], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

  const first = install();
  assert.equal(first.status, 0, first.stdout + first.stderr);
  const addonHome = join(home, 'data', 'Corvessa');
  const venv = join(addonHome, 'voice-venv');
  const config = readFileSync(join(venv, 'pyvenv.cfg'), 'utf8');
  assert.match(config, /^home = \/usr\/bin$/m);
  assert.match(config, /^include-system-site-packages = true$/m);
  assert.equal(existsSync(join(venv, 'bin', 'pip')), false);
  const libraries = spawnSync(join(venv, 'bin', 'python'), ['-c', 'import numpy, scipy'], { env });
  assert.equal(libraries.status, 0, String(libraries.stderr));

  const log = readFileSync(join(addonHome, 'voice-install.log'), 'utf8');
  assert.match(log, /Installing the voice tools into /);
  assert.match(log, /"ok": true/);
  assert.match(log, /Done\. Go back to Sonavell and click Check again\./);

  const again = install();
  assert.equal(again.status, 0, again.stderr);
  assert.equal(readFileSync(join(addonHome, 'voice-install.log'), 'utf8').match(/Installing the voice tools/g).length, 2);
});
