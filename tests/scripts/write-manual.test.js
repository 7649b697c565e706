// The manual the build writes into the resource folder: one page that needs nothing from
// outside, with the shortcut tables made from the page's shortcut table and the wheel line from
// the wheel handler's words.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { finishedManual, MANUAL_NAME, shortcutTables } from '../../scripts/write-manual.mjs';
import { shortcutDefs } from '../../page/app/chrome/keys/shortcut-defs.js';
import { WHEEL_HELP } from '../../page/app/timeline/wheel.js';

const SCRIPT = fileURLToPath(new URL('../../scripts/write-manual.mjs', import.meta.url));

function writtenManual(t) {
  const folder = mkdtempSync(join(tmpdir(), 'sonavell-manual-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  execFileSync(process.execPath, [SCRIPT, folder]);
  return readFileSync(join(folder, MANUAL_NAME), 'utf8');
}

const textOf = (html) => html.replace(/<[^>]+>/g, '').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');

test('the written manual lists every command of the shortcut table with as many keys as it has', (t) => {
  const html = writtenManual(t);
  const rows = [...html.matchAll(/<tr><td>(.*?)<\/td><td class="keys">(.*?)<\/td><\/tr>/g)]
    .map(([, label, keys]) => [textOf(label), [...keys.matchAll(/<kbd>(.*?)<\/kbd>/g)].map((k) => textOf(k[1]))]);
  assert.deepEqual(rows.map(([label, keys]) => [label, keys.length]),
    shortcutDefs.map((def) => [def.label + (def.extend ? ' (Shift extends)' : ''), def.keys.length]));
  // Keys read as on a keyboard, never as the table's names.
  const names = /ArrowLeft|ArrowRight|ArrowUp|ArrowDown|Question|Comma|Period|Bracket|Brace|Less|Greater|Underscore|Equal|Minus|PageUp/;
  assert.deepEqual(rows.flatMap(([, keys]) => keys).filter((key) => names.test(key)), []);
  for (const title of ['Project timeline', 'Note editor', 'Beatmapper']) assert.ok(html.includes(`<h3>${title}</h3>`), title);
  assert.ok(textOf(html).includes(WHEEL_HELP.split(' · ').slice(1).join('; ')), 'the wheel line as the overlay has it');
});

test('the manual is one page that loads nothing and runs nothing; its links stay inside it', (t) => {
  const html = writtenManual(t);
  assert.doesNotMatch(html, /<script|<link|<img|<iframe|<object|<embed|\bsrc=|@import|url\(/i);
  assert.doesNotMatch(html, /<!--(shortcuts|wheel)-->/, 'every generated part is filled in');
  const ids = new Set([...html.matchAll(/\bid="([^"]+)"/g)].map((m) => m[1]));
  const links = [...html.matchAll(/\bhref="([^"]*)"/g)].map((m) => m[1]);
  assert.ok(links.length > 10);
  assert.deepEqual(links.filter((href) => !href.startsWith('#') || !ids.has(href.slice(1))), []);
});

test('shortcut rows show keys as they read and escape their labels', () => {
  const html = shortcutTables([
    { id: 'a', label: 'Cut <and> keep', keys: ['Ctrl+ArrowLeft', 'Shift+Question', 'Ctrl+Plus', 'Plus'], extend: true, context: 'project' },
    { id: 'notes.b', label: 'Pick', keys: ['Alt+BracketRight'], extend: false, context: 'notes' },
  ]);
  assert.equal(html, [
    '<h3>Project timeline</h3>', '<table>', '<tr><th>Command</th><th>Keys</th></tr>',
    '<tr><td>Cut &lt;and&gt; keep (Shift extends)</td><td class="keys"><kbd>Ctrl+←</kbd> or <kbd>Shift+?</kbd> or <kbd>Ctrl+Plus</kbd> or <kbd>+</kbd></td></tr>',
    '</table>',
    '<h3>Note editor</h3>', '<table>', '<tr><th>Command</th><th>Keys</th></tr>',
    '<tr><td>Pick</td><td class="keys"><kbd>Alt+]</kbd></td></tr>',
    '</table>',
  ].join('\n'));
});

test('a manual that lost a generated part fails the build instead of shipping without it', () => {
  assert.throws(() => finishedManual('<p><!--wheel--></p>'), /needs <!--shortcuts--> exactly once/);
  assert.throws(() => finishedManual('<!--shortcuts--><!--wheel--><!--wheel-->'), /needs <!--wheel--> exactly once/);
});
