// What the menus, toolbar, keys, MIDI mapping and Find a tool run by id is in the `commands`
// table once the editor has started, and every hook the page calls has been filled by then.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement } from '../support/arrangement.js';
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
const ITEM = /\b(?:commandItem|command|toggle|addon|underMenu)\(\s*(?:'[^']*'|"[^"]*"|`[^`]*`|[a-z][\w.]*),\s*'([\w.]+)'/g;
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
  for (const id of ['openFolder', 'bounce', 'stems', 'record', 'save', 'find', 'snapTo', 'textSize']) assert.ok(used.has(id), `${id} is among the ids found`);
  const { page, context, errors } = await startedEditor();
  const filled = new Set(await page.evaluate(async () => Object.keys((await import('./app/commands.js')).commands)));
  assert.deepEqual([...used].filter((id) => !filled.has(id)), []);
  assert.deepEqual(errors, []);
  await context.close();
});

// With a clip selected, so that the clip menus list their items, and its attributes copied.
const ONE_CLIP = {
  tracks: [{ id: 't0', name: 'Vox', color: '#4fb3ff' }],
  sources: [{ id: 's', name: 'song.wav', seconds: 20, bpm: 120, beatmatch: true, analyzed: true }],
  clips: [{ id: 'c1', trackId: 't0', sourceId: 's', startBeat: 0, offset: 0, length: 8, gain: 1 }],
  selected: ['c1'],
};

test('every item of the menu bar that can run runs a filled command by id', async () => {
  const { page, context, errors } = await startedEditor();
  await loadArrangement(page, ONE_CLIP);
  const items = await page.evaluate(async () => {
    const { commands } = await import('./app/commands.js');
    const { MENUBAR } = await import('./app/chrome/menubar-menus.js');
    const { editor } = await import('./app/arrange/model.js');
    editor.focusTrackId = 't0';
    editor.copiedAttrs = { clip: {}, track: {} };
    const walk = (items, path) => items.flatMap((item) => {
      if (item === '-' || (item.disabled && !item.id)) return [];
      return item.sub ? walk(item.sub, `${path} › ${item.label}`) : [{ item: `${path} › ${item.label}`, id: item.id ?? null, filled: item.id in commands }];
    });
    return [...MENUBAR].flatMap(([name, build]) => walk(build(), name));
  });
  assert.ok(items.some(({ item }) => item === 'Clip › Pitch › Original pitch'), 'the clip menus are listed');
  assert.deepEqual(items.filter(({ id, filled }) => !id || !filled), []);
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

// Every menu bar item that shows a key, run from the menu and by pressing the key it shows, with
// each command replaced by one that notes its id.
test('a menu item that shows a key runs the same command as that key', async () => {
  const { page, context, errors } = await startedEditor();
  await loadArrangement(page, ONE_CLIP);
  const rows = await page.evaluate(async () => {
    (await import('./app/arrange/model.js')).editor.copiedAttrs = { clip: {}, track: {} };
    const { commands } = await import('./app/commands.js');
    const { MENUBAR } = await import('./app/chrome/menubar-menus.js');
    const { hooks } = await import('./app/hooks.js');
    const { keyNames, splitCombo } = await import('./app/chrome/keys/combos.js');
    const charOf = Object.fromEntries(Object.entries(keyNames).map(([ch, name]) => [name, ch]));
    let ran = [];
    for (const id of Object.keys(commands)) commands[id] = () => { ran.push(id); };
    const press = (combo) => {
      const { mods, key } = splitCombo(combo);
      const digit = /^\d$/.test(key);
      document.body.dispatchEvent(new KeyboardEvent('keydown', {
        key: charOf[key] ?? (key.length === 1 ? key.toLowerCase() : key), code: digit ? `Digit${key}` : '',
        ctrlKey: mods.has('Ctrl'), altKey: mods.has('Alt'), shiftKey: mods.has('Shift'), bubbles: true, cancelable: true,
      }));
    };
    const leaves = (items) => items.flatMap((item) => (item === '-' ? [] : item.sub ? leaves(item.sub) : [item]));
    const found = [];
    for (const [menu, build] of MENUBAR) {
      for (const item of leaves(build())) {
        const shown = item.key && hooks.menuShortcut(item.key);
        if (!shown) continue;
        ran = [];
        item.run();
        const byMenu = ran;
        ran = [];
        press(shown);
        found.push({ item: `${menu} › ${item.label} (${shown})`, byMenu, byKey: ran });
      }
    }
    return found;
  });
  assert.ok(rows.some((row) => row.item === 'Edit › Undo (Ctrl+Z)'), 'the menus are walked');
  assert.ok(rows.some((row) => row.item === 'Edit › All of them (Ctrl+Shift+V)'), 'and their submenus');
  for (const { item, byMenu, byKey } of rows) {
    assert.equal(byMenu.length, 1, `${item} runs one command by id`);
    assert.deepEqual(byKey, byMenu, item);
  }
  assert.deepEqual(errors, []);
  await context.close();
});
