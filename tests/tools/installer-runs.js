// Running an add-on installer as the terminal does, in a private home whose PATH starts with a
// python3 that must not be used.
import { spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { workFolder } from './tool-runs.js';

export function installerHome(t, installerName) {
  const installer = fileURLToPath(new URL(`../../resources/${installerName}`, import.meta.url));
  const home = workFolder(t);
  const decoys = join(home, 'decoys');
  mkdirSync(decoys);
  writeFileSync(join(decoys, 'python3'), '#!/bin/sh\necho "the wrong python" >&2\nexit 1\n');
  chmodSync(join(decoys, 'python3'), 0o755);
  const env = { HOME: home, XDG_DATA_HOME: join(home, 'data'), PATH: `${decoys}:/usr/bin:/bin` };
  return {
    addonHome: join(home, 'data', 'Corvessa'),
    env,
    install: () => spawnSync('bash', [installer], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }),
    // Whether the environment's Python takes the tools' libraries.
    hasLibraries: (venv) => spawnSync(join(venv, 'bin', 'python'), ['-c', 'import numpy, scipy.signal'], { env }).status === 0,
  };
}
