// The page's folders are floors: a module imports modules of its own folder and of the floors
// below, never of one above, so the folder graph has no cycle, and no module imports itself
// through others. The seams at the root of app/ (the arrangement's port and the commands table)
// import nothing of the page; main.js, on top, may import anything, and nothing imports it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, normalize, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const PAGE = fileURLToPath(new URL('../../page/', import.meta.url));

// From the bottom floor to the top one. The page's own base (dsp*.js, desktop.js) lies under all.
const FLOORS = ['base', 'seams', 'arrange', 'formats', 'ui', 'library', 'audio', 'timeline', 'mixer', 'beatmapper',
  'stems', 'project', 'export', 'voice', 'chrome/keys', 'chrome', 'top'];
const SEAMS = new Set(['app/hooks.js', 'app/commands.js']);
const TOP = new Set(['app/main.js', 'beatmapper.js']);

const IMPORT = /(?:^|\n)\s*(?:import|export)\b[^'"`;]*?from\s*['"]([^'"]+)['"]|import\s*\(\s*['"]([^'"]+)['"]\s*\)|(?:^|\n)\s*import\s*['"]([^'"]+)['"]/g;

// The floor of a module, by its path under page/; null for a folder that is no floor.
function floorOf(path) {
  if (SEAMS.has(path)) return 'seams';
  if (TOP.has(path)) return 'top';
  if (!path.startsWith('app/')) return 'base';
  const parts = path.split('/').slice(1, -1);
  const nested = parts.slice(0, 2).join('/');
  if (FLOORS.includes(nested)) return nested;
  return FLOORS.includes(parts[0]) ? parts[0] : null;
}

// Each cycle of a graph (a map of node -> the nodes it leads to) once, as the path around it from
// the node where the search first met it.
function cycles(edges) {
  const found = [];
  const state = new Map();
  const visit = (node, trail) => {
    if (state.get(node) === 'done') return;
    if (state.get(node) === 'open') {
      found.push([...trail.slice(trail.indexOf(node)), node]);
      return;
    }
    state.set(node, 'open');
    for (const next of edges.get(node) ?? []) visit(next, [...trail, node]);
    state.set(node, 'done');
  };
  for (const node of edges.keys()) visit(node, []);
  return found;
}

// One line per breach: a module in no floor, an import of a higher floor, a cycle of folders or
// a cycle of modules. `modules` maps each module's path under page/ to the paths it imports.
function floorBreaches(modules) {
  const breaches = [];
  const folderEdges = new Map();
  for (const [path, imports] of modules) {
    const own = floorOf(path);
    if (own === null) {
      breaches.push(`${path} is in no floor`);
      continue;
    }
    for (const target of imports) {
      const floor = floorOf(target);
      if (floor === null) continue;
      if (FLOORS.indexOf(floor) > FLOORS.indexOf(own)) breaches.push(`${path} (${own}) imports the higher ${target} (${floor})`);
      if (floor !== own) folderEdges.set(own, new Set([...(folderEdges.get(own) ?? []), floor]));
    }
  }
  for (const cycle of cycles(folderEdges)) breaches.push(`folders in a cycle: ${cycle.join(' → ')}`);
  for (const cycle of cycles(modules)) breaches.push(`modules in a cycle: ${cycle.join(' → ')}`);
  return breaches;
}

function pageModules() {
  const modules = new Map();
  const files = readdirSync(PAGE, { recursive: true }).filter((name) => name.endsWith('.js'));
  for (const file of files) {
    const source = readFileSync(join(PAGE, file), 'utf8');
    const imports = [...source.matchAll(IMPORT)]
      .map((m) => m[1] ?? m[2] ?? m[3])
      .filter((spec) => spec.startsWith('.'))
      .map((spec) => relative(PAGE, normalize(join(PAGE, dirname(file), spec))));
    modules.set(file, imports);
  }
  return modules;
}

test('every page module sits on a floor and imports none above it', () => {
  const modules = pageModules();
  assert.ok(modules.size > 200, `the page's modules are found (${modules.size})`);
  assert.deepEqual(floorBreaches(modules), []);
});

test('the check finds a module off the floors, an upward import and a cycle of folders', () => {
  const modules = new Map([
    ['app/arrange/model.js', ['app/hooks.js']],
    ['app/library/sources.js', ['app/arrange/model.js', 'app/chrome/props.js']],
    ['app/chrome/props.js', ['app/library/paths.js']],
    ['app/gadgets/knob.js', []],
    ['app/hooks.js', []],
  ]);
  assert.deepEqual(floorBreaches(modules), [
    'app/library/sources.js (library) imports the higher app/chrome/props.js (chrome)',
    'app/gadgets/knob.js is in no floor',
    'folders in a cycle: library → chrome → library',
  ]);
});

test('the check finds modules in a cycle, within a folder and across folders', () => {
  const modules = new Map([
    ['app/library/decoding.js', ['app/arrange/model.js', 'app/library/stem-sync.js']],
    ['app/library/stem-sync.js', ['app/library/sources.js']],
    ['app/library/sources.js', ['app/library/decoding.js', 'app/library/paths.js']],
    ['app/library/paths.js', []],
    ['app/arrange/model.js', ['app/library/decoding.js']],
    ['app/timeline/tools.js', ['app/timeline/tools.js']],
  ]);
  assert.deepEqual(floorBreaches(modules), [
    'app/arrange/model.js (arrange) imports the higher app/library/decoding.js (library)',
    'folders in a cycle: library → arrange → library',
    'modules in a cycle: app/library/decoding.js → app/arrange/model.js → app/library/decoding.js',
    'modules in a cycle: app/library/decoding.js → app/library/stem-sync.js → app/library/sources.js → app/library/decoding.js',
    'modules in a cycle: app/timeline/tools.js → app/timeline/tools.js',
  ]);
});
