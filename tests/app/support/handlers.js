// Default applications of the test's own, set up in a test home as a desktop would: a .desktop
// entry in the XDG data home and the choice in mimeapps.list.
import { appendFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

// Registers a handler for `types` (MIME types, x-scheme-handler/… included) that appends what
// it was asked to open to a file, whose path is returned; with `exitStatus` other than 0 it
// opens nothing and ends at once with that status, as a browser that refuses to start does.
export function registerHandler(home, types, { name = 'test-handler', exitStatus = 0 } = {}) {
  const apps = join(home, 'data', 'applications');
  mkdirSync(apps, { recursive: true });
  mkdirSync(join(home, 'config'), { recursive: true });
  const record = join(home, `${name}.txt`);
  const script = join(home, `${name}.sh`);
  const body = exitStatus === 0 ? `printf '%s\\n' "$@" >> "${record}"` : `exit ${exitStatus}`;
  writeFileSync(script, `#!/bin/sh\n${body}\n`, { mode: 0o755 });
  writeFileSync(join(apps, `${name}.desktop`), `[Desktop Entry]\nType=Application\nName=${name}\nExec=${script} %u\nMimeType=${types.join(';')};\nNoDisplay=true\n`);
  appendFileSync(join(home, 'config', 'mimeapps.list'), `[Default Applications]\n${types.map((type) => `${type}=${name}.desktop`).join('\n')}\n`);
  return record;
}
