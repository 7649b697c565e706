// Files that no decoder takes, in the real program: an empty file, one truncated to a few bytes
// and one that is not audio, among good ones, in a music folder and in a drop. Each fails alone
// ("err" and "Could not decode this file" in the list); the analysis goes on past them, the good
// files of the drop land on the timeline, and a good file decodes afterwards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { clickWav } from '../../fixtures/click-wav.js';
import { launchProgram, pageModuleScript, testHome } from '../support/program.js';
import { DROP_ON_LANES } from '../support/page-drop.js';

const BAD = ['empty.wav', 'empty.mp3', 'cut.mp3', 'words.ogg'];
const GOOD = ['clicks.wav', 'clicks.mp3'];

function writeFiles(folder) {
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'clicks.wav'), clickWav(8));
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-i', join(folder, 'clicks.wav'), '-c:a', 'libmp3lame', join(folder, 'clicks.mp3')]);
  writeFileSync(join(folder, 'empty.wav'), '');
  writeFileSync(join(folder, 'empty.mp3'), '');
  writeFileSync(join(folder, 'cut.mp3'), readFileSync(join(folder, 'clicks.mp3')).subarray(0, 3));
  writeFileSync(join(folder, 'words.ogg'), 'not audio, only words\n');
}

const probe = (music, drop, later) => pageModuleScript(`${DROP_ON_LANES}
const wait = async (ok, ms = 90000) => {
  for (const end = Date.now() + ms; !ok();) {
    if (Date.now() > end) return false;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return true;
};
try {
  const { desktop, DesktopFile } = await import('/desktop.js');
  const { editor, state } = await import('/app/arrange/model.js');
  const { scanFolderIntoLibrary } = await import('/app/library/file-list.js');
  const { makeSource } = await import('/app/library/sources.js');
  const { ensureDecoded } = await import('/app/library/decoding.js');
  await wait(() => document.querySelector('#libList').childElementCount > 0);
  const settled = (src) => src.error || src.analyzed;
  const listed = () => [...editor.sources.values()].filter((src) => src.folder === 'Music');

  await scanFolderIntoLibrary({ desktop: true, path: ${JSON.stringify(music)}, name: 'Music' });
  await wait(() => listed().length === 6 && listed().every(settled));
  const rows = [...document.querySelectorAll('#libList .lib-row')].map((row) =>
    [row.children[1].textContent, row.children[4].textContent, row.children[4].title]);
  report({ folder: { rows, sources: listed().map((src) => [src.name, !!src.error, src.detectedBpm]) } });

  // A drop of files from the system reaches the page as file objects.
  const names = ${JSON.stringify([...BAD, ...GOOD])};
  const files = await Promise.all(names.map(async (name) =>
    new File([await desktop.readFile(${JSON.stringify(drop)} + '/' + name)], name, { lastModified: 1 })));
  dropOnLanes(files);
  const dropped = () => names.map((name) => editor.sources.get(name)).filter(Boolean);
  await wait(() => dropped().length === names.length && dropped().every(settled) && state.clips.length === 2);
  report({ dropped: { clips: state.clips.map((clip) => clip.sourceId), sources: dropped().map((src) => [src.name, !!src.error]) } });

  const after = makeSource(new DesktopFile(${JSON.stringify(later)}, 'later.wav', 1, 1), 'later.wav', 'Later');
  const buffer = await ensureDecoded(after);
  report({ later: { seconds: buffer.duration, bpm: after.detectedBpm } });
} catch (error) {
  report({ folder: null, failure: String(error?.message ?? error) + ' ' + error?.stack });
}`);

test('empty and damaged files fail alone in a music folder and in a drop', { timeout: 300000 }, async (t) => {
  const home = testHome(t, 'sonavell-broken-');
  const music = join(home, 'Music');
  const drop = join(home, 'Desktop');
  writeFiles(music);
  writeFiles(drop);
  const later = join(home, 'later.wav');
  writeFileSync(later, clickWav(6));

  const run = launchProgram(home, [], probe(music, drop, later));
  t.after(() => run.child.kill('SIGKILL'));
  const { folder, failure } = await run.next('folder');
  assert.ok(folder, failure);
  const failed = Object.fromEntries(folder.sources.map(([name, error, bpm]) => [name, { error, bpm }]));
  for (const name of BAD) assert.equal(failed[name].error, true, name);
  for (const name of GOOD) {
    assert.equal(failed[name].error, false, name);
    assert.ok(Math.abs(failed[name].bpm - 120) < 1, `${name} measured at ${failed[name].bpm}`);
  }
  const errRows = folder.rows.filter(([, bpm]) => bpm === 'err');
  assert.deepEqual(errRows.map(([name]) => name).sort(), ['cut', 'empty', 'empty', 'words']);
  assert.ok(errRows.every(([, , title]) => title === 'Could not decode this file'));

  const { dropped } = await run.next('dropped');
  assert.deepEqual(dropped.clips.sort(), GOOD.slice().sort());
  assert.deepEqual(dropped.sources.filter(([, error]) => error).map(([name]) => name).sort(), BAD.slice().sort());

  const { later: decoded } = await run.next('later');
  assert.ok(Math.abs(decoded.seconds - 6) < 0.01, `lasts ${decoded.seconds} s`);
  assert.ok(Math.abs(decoded.bpm - 120) < 1);
});
