// The program installed as a user or a package would install it: `cmake --install` into a
// prefix of the test's own, the layout checked with the desktop's own tools, and the installed
// program started from its desktop entry with a project file, which it opens.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { accessSync, constants, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PROGRAM, launchProgram, pageModuleScript, testHome } from '../support/program.js';

const BUILD = join(PROGRAM, '..');
const APP_ID = 'com.morlenko.corvessa';

const run = (command, args, env = process.env) => {
  const result = spawnSync(command, args, { encoding: 'utf8', env });
  assert.equal(result.status, 0, `${command} ${args.join(' ')}: ${result.stderr}`);
  return result.stdout.trim();
};

// The Exec line's words, as the Desktop Entry Specification quotes them, with %F the files.
function execArguments(entry, files) {
  const line = entry.match(/^Exec=(.*)$/m)[1].replace(/\\\\/g, '\\');
  const words = [...line.matchAll(/"((?:\\.|[^"\\])*)"|(\S+)/g)].map(([, quoted, plain]) => quoted?.replace(/\\(.)/g, '$1') ?? plain);
  return words.flatMap((word) => (word === '%F' ? files : [word.replace(/%%/g, '%')]));
}

const OPENED_PROBE = pageModuleScript(`
const { state, editor } = await import('./app/arrange/model.js');
const { desktop } = await import('/desktop.js');
while (editor.projectName !== 'Set list') await new Promise((r) => setTimeout(r, 50));
const license = await desktop.resourceText('LICENSE.txt');
const bytes = await desktop.readFile(await desktop.startupFile());
report({ opened: { name: editor.projectName, bpm: state.bpm, license: license.length > 0, bytes: bytes.byteLength } });
`);

test('an install lays out the program, its folders, the desktop entry, the file type and the icons, and the installed program opens a project from its entry', { timeout: 300000 }, async (t) => {
  // xdg-mime's lookup of the default application cannot take a folder name with a space.
  const prefix = mkdtempSync(join(tmpdir(), 'sonavell-prefix-'));
  t.after(() => rmSync(prefix, { recursive: true, force: true }));
  run('cmake', ['--install', BUILD, '--prefix', prefix]);

  const share = join(prefix, 'share');
  const entryFile = join(share, 'applications', `${APP_ID}.desktop`);
  run('desktop-file-validate', [entryFile]);
  accessSync(join(prefix, 'bin', 'sonavell'), constants.X_OK);
  for (const file of ['sonavell/LICENSE.txt', 'sonavell/lame.min.js', 'sonavell/separate.py',
    'sonavell/Install Stem Separation.command', `mime/packages/${APP_ID}.xml`,
    ...['32x32', '128x128', '256x256'].map((size) => `icons/hicolor/${size}/apps/${APP_ID}.png`)]) {
    accessSync(join(share, file), constants.R_OK);
  }
  accessSync(join(share, 'sonavell', 'Install Stem Separation.command'), constants.X_OK);
  accessSync(join(prefix, 'lib', 'sonavell', 'web-extensions', 'libsonavell_answer_bytes.so'), constants.R_OK);

  // The prefix as a user's own data folder (as ~/.local is), over the system's.
  const home = testHome(t, 'sonavell-installed-');
  const desktopEnv = { ...process.env, XDG_DATA_HOME: share, XDG_DATA_DIRS: '/usr/share', XDG_CONFIG_HOME: join(home, 'config') };
  delete desktopEnv.XDG_CURRENT_DESKTOP;
  run('update-mime-database', [join(share, 'mime')]);
  const project = join(home, 'Set list.corvessa');
  writeFileSync(project, JSON.stringify({ app: 'Corvessa', project: { bpm: 99, tracks: [], clips: [] } }));
  assert.equal(run('xdg-mime', ['query', 'filetype', project], desktopEnv), 'application/x-corvessa-project');
  assert.equal(run('xdg-mime', ['query', 'default', 'application/x-corvessa-project'], desktopEnv), `${APP_ID}.desktop`);

  const [program, ...args] = execArguments(readFileSync(entryFile, 'utf8'), [project]);
  assert.equal(program, join(prefix, 'bin', 'sonavell'));
  const started = launchProgram(home, args, OPENED_PROBE, {}, program);
  t.after(() => started.child.kill('SIGKILL'));
  const { opened } = await started.next('opened');
  assert.deepEqual(opened, { name: 'Set list', bpm: 99, license: true, bytes: readFileSync(project).length });
});
