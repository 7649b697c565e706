// "Show in folder" in the real program, with a file manager's bus service of the test's own:
// the page gets its answer while the service still holds the call, and the folder itself opens
// only when the service answers with an error.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createInterface } from 'node:readline';
import { launchProgram, pageModuleScript, testHome } from '../support/program.js';
import { registerHandler } from '../support/handlers.js';
import { waitFor } from '../support/wait.js';

const FILE_MANAGER = fileURLToPath(new URL('../support/file_manager.py', import.meta.url));

// The service's lines, each waited for in turn, and its answer to the call it holds.
function startFileManager(t) {
  const child = spawn('/usr/bin/python3', [FILE_MANAGER], { stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => child.kill());
  const lines = [];
  createInterface({ input: child.stdout }).on('line', (line) => lines.push(line));
  const next = async () => {
    assert.ok(await waitFor(() => lines.length > 0), 'the file manager service speaks');
    return lines.shift();
  };
  return { next, answer: (how) => child.stdin.write(`${how}\n`) };
}

// Reveal i starts once the test has written the file "go-i" into the home.
const probe = (home, song) => pageModuleScript(`
const { desktop } = await import('/desktop.js');
for (let i = 0; i < 3; i++) {
  while (!(await desktop.fileInfo(${JSON.stringify(home)} + '/go-' + i))) await new Promise((r) => setTimeout(r, 50));
  await desktop.revealInFolder(${JSON.stringify(song)});
  report({ revealed: i });
}`);

test('show in folder answers while the file manager holds the call; the folder opens only when it fails', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-reveal-');
  const song = join(home, 'Song.wav');
  writeFileSync(song, 'audio');
  const opened = registerHandler(home, ['inode/directory'], { name: 'test-files' });
  const folders = () => (existsSync(opened) ? readFileSync(opened, 'utf8').trim().split('\n') : []);
  const fileManager = startFileManager(t);
  assert.equal(await fileManager.next(), 'ready');
  const run = launchProgram(home, [], probe(home, song));
  t.after(() => run.child.kill('SIGKILL'));

  const reveal = async (i, how) => {
    writeFileSync(join(home, `go-${i}`), '');
    assert.equal(await fileManager.next(), `asked ${pathToFileURL(song).href}`);
    assert.equal((await run.next('revealed')).revealed, i);
    const before = folders().length;
    fileManager.answer(how);
    return before;
  };
  assert.equal(await reveal(0, 'fail'), 0, 'nothing opened while the file manager still held the call');
  assert.ok(await waitFor(() => folders().length === 1), 'the folder opens after the failure');
  assert.deepEqual(folders(), [home]);
  await reveal(1, 'ok');
  await reveal(2, 'fail');
  assert.ok(await waitFor(() => folders().length === 2), 'the third failure opens the folder');
  assert.deepEqual(folders(), [home, home], 'the answered call opened nothing');
});

// The page's own "Show in folder" of a song on disk; reports the message it shows.
const showProbe = (song) => pageModuleScript(`
const { DesktopFile } = await import('/desktop.js');
const { showInFolder } = await import('/app/project/file-actions.js');
await showInFolder({ file: new DesktopFile(${JSON.stringify(song)}, 'Song.wav', 5, 0) });
report({ shown: document.querySelector('#toast').textContent });`);

test('with no file manager and nothing to open folders, show in folder says why', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-reveal-none-');
  const song = join(home, 'Song.wav');
  writeFileSync(song, 'audio');
  const run = launchProgram(home, [], showProbe(song));
  t.after(() => run.child.kill('SIGKILL'));
  // GLib's own words: "No application is registered as handling this file".
  assert.match((await run.next('shown')).shown, /application/i);
});
