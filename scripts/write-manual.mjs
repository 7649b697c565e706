// Writes the finished manual into the program's resource folder: the hand-written page of
// resources/ with its keyboard shortcut tables made from the shortcut table and its wheel line
// taken from the words beside the wheel handler, so that neither can drift from the program.
// Run by the build: node scripts/write-manual.mjs RESOURCE_DIR
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { keyNames } from '../page/app/chrome/keys/combos.js';
import { CONTEXT_TITLES, shortcutDefs } from '../page/app/chrome/keys/shortcut-defs.js';
import { WHEEL_HELP } from '../page/app/timeline/wheel.js';

export const MANUAL_NAME = 'Sonavell Manual.html';
const TEMPLATE = fileURLToPath(new URL(`../resources/${MANUAL_NAME}`, import.meta.url));
const SHORTCUTS_MARK = '<!--shortcuts-->';
const WHEEL_MARK = '<!--wheel-->';

const CHARACTER_OF = Object.fromEntries(Object.entries(keyNames).map(([character, name]) => [name, character]));
const KEY_SHOWN = {
  ...CHARACTER_OF, Space: 'Space', ArrowLeft: '←', ArrowRight: '→', ArrowUp: '↑', ArrowDown: '↓',
  PageUp: 'Page Up', PageDown: 'Page Down', Minus: '−',
};

const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// "Ctrl+ArrowLeft" as the keys read on a keyboard: "Ctrl+←"; a plus after a modifier is named.
export function shownCombo(combo) {
  const parts = combo.split('+');
  const key = parts.pop();
  const shown = key === 'Plus' && parts.length ? key : KEY_SHOWN[key] ?? key;
  return [...parts, shown].join('+');
}

function shortcutRow(def) {
  const label = def.label + (def.extend ? ' (Shift extends)' : '');
  const keys = def.keys.map((combo) => `<kbd>${escapeHtml(shownCombo(combo))}</kbd>`).join(' or ');
  return `<tr><td>${escapeHtml(label)}</td><td class="keys">${keys}</td></tr>`;
}

export function shortcutTables(defs = shortcutDefs) {
  const contexts = [...new Set(defs.map((def) => def.context))];
  return contexts.map((context) => [
    `<h3>${escapeHtml(CONTEXT_TITLES[context])}</h3>`,
    '<table>',
    '<tr><th>Command</th><th>Keys</th></tr>',
    ...defs.filter((def) => def.context === context).map(shortcutRow),
    '</table>',
  ].join('\n')).join('\n');
}

// The manual with its generated parts; a template that lost a mark fails instead of shipping
// a manual without them.
export function finishedManual(template) {
  for (const mark of [SHORTCUTS_MARK, WHEEL_MARK]) {
    if (template.split(mark).length !== 2) throw new Error(`${MANUAL_NAME} needs ${mark} exactly once`);
  }
  const wheel = escapeHtml(WHEEL_HELP.charAt(0).toLowerCase() + WHEEL_HELP.slice(1)).split(' · ').join('; ');
  return template.replace(SHORTCUTS_MARK, shortcutTables()).replace(WHEEL_MARK, wheel);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [folder] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node scripts/write-manual.mjs RESOURCE_DIR');
    process.exit(2);
  }
  writeFileSync(join(folder, MANUAL_NAME), finishedManual(readFileSync(TEMPLATE, 'utf8')));
}
