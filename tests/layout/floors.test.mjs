// The floors check on small source trees.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';

import { FLOORS, floorViolations } from './floors.mjs';

// A source folder with every floor and `files` ({path: text}) in it.
function sourceTree(t, files) {
  const root = mkdtempSync(join(tmpdir(), 'floors-'));
  t.after(() => rmSync(root, { recursive: true, force: true }));
  for (const floor of FLOORS) mkdirSync(join(root, floor));
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  return root;
}

test('includes of the own floor, lower floors and other libraries pass', (t) => {
  const root = sourceTree(t, {
    'host/command.h': '#include <string>\n#include "host/utf8.h"\n#include "nlohmann/json.hpp"\n',
    'voice/runner.cpp': '#include "voice/runner.h"\n#include "addons/tool.h"\n#include "host/command.h"\n',
    'shell/web_process/stream.cpp': '#include "midi/news_record.h"\n',
    'main/main.cpp': '#include "shell/app.h"\n',
  });
  assert.deepEqual(floorViolations(root), []);
});

test('an include of a higher floor is named with its file and line', (t) => {
  const cases = [
    { path: 'host/platform.h', text: '#pragma once\n#include "files/disk.h"\n', line: 2 },
    { path: 'addons/addon_removal.cpp', text: '#include "voice/voice_status.h"\n', line: 1 },
    { path: 'files/dialogs.cpp', text: '// x\n\n  #  include "shell/app.h"\n', line: 3 },
    { path: 'shell/web_process/stream.cpp', text: '#include "main/end_process.h"\n', line: 1 },
  ];
  for (const { path, text, line } of cases) {
    const root = sourceTree(t, { [path]: text });
    const problems = floorViolations(root);
    assert.equal(problems.length, 1, path);
    assert.match(problems[0], new RegExp(`^src/${path}:${line}: `), path);
  }
});

test('a folder outside the order and a floor without its folder are named', (t) => {
  const root = sourceTree(t, { 'extra/tool.cpp': '#include "main/end_process.h"\n' });
  rmSync(join(root, 'midi'), { recursive: true });
  assert.deepEqual(floorViolations(root), [
    'src/extra/ is not among the floors',
    'the floor midi has no folder src/midi/',
  ]);
});
