// What the menus, toolbar, keys, MIDI mapping and Find a tool run by id is in the `commands`
// table once the editor has started, and every hook the page calls has been filled by then.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openEditor, startPageSession } from '../support/browser.js';
import { shortcutDefs } from '../../../page/app/chrome/keys/shortcut-defs.js';

const APP = fileURLToPath(new URL('../../../page/app/', import.meta.url));
const sources = readdirSync(APP, { recursive: true }).filter((name) => name.endsWith('.js'))
  .map((name) => readFileSync(join(APP, name), 'utf8'));

// The ids named in the page: menu items made by id, runs by id and the table's own fields.
function usedIds(pattern) {
  const ids = new Set();
  for (const source of sources) for (const m of source.matchAll(pattern)) ids.add(m[1]);
  ids.delete('js'); // the module's own file name in an import
  return ids;
}
const ITEM = /\b(?:commandItem|command|addon|underMenu)\(\s*(?:'[^']*'|"[^"]*"|[a-z]\w*),\s*'([\w.]+)'/g;
const RUN = /\brunCommand\(\s*'([\w.]+)'/g;
const FIELD = /\bcommands\.([a-zA-Z]\w*)/g;
const HOOK = /\bhooks\.([a-zA-Z]\w*)/g;

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

async function startedEditor() {
  const editor = await openEditor(session);
  await editor.page.goto(session.url + 'index.html');
  await editor.page.waitForFunction(() => document.querySelector('#menubar').childElementCount > 0);
  return editor;
}

test('every command id the page uses, and every project shortcut, is filled at start', async () => {
  const shortcuts = shortcutDefs.filter((def) => def.context === 'project').map((def) => def.id);
  const used = new Set([...usedIds(ITEM), ...usedIds(RUN), ...usedIds(FIELD), ...shortcuts]);
  for (const id of ['openFolder', 'bounce', 'stems', 'record', 'save', 'find']) assert.ok(used.has(id), `${id} is among the ids found`);
  const { page, context, errors } = await startedEditor();
  const filled = new Set(await page.evaluate(async () => Object.keys((await import('./app/commands.js')).commands)));
  assert.deepEqual([...used].filter((id) => !filled.has(id)), []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('every hook the page calls is filled at start', async () => {
  const used = [...usedIds(HOOK)];
  assert.ok(used.includes('renderHeaders') && used.includes('audio'), 'the hooks are found');
  const { page, context } = await startedEditor();
  // A second instance of the module still holds the defaults that nothing has filled.
  const unfilled = await page.evaluate(async (names) => {
    const live = (await import('./app/hooks.js')).hooks;
    const defaults = (await import('./app/hooks.js?defaults')).hooks;
    return names.filter((name) => !(name in live) || String(live[name]) === String(defaults[name]));
  }, used);
  assert.deepEqual(unfilled, []);
  await context.close();
});
