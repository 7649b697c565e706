// One autosave of the project of the project-file benchmark (bench/support/song-project.js: 500
// clips on 40 tracks, 200 used songs, a tenth with 400-beat maps; 402 KB of JSON) on the page's
// thread: projectData, JSON.stringify and localStorage.setItem, each step also timed alone; 30
// rounds, median and (longest) in ms. In Node against an in-memory storage, and in the program's
// web view (WebKitGTK, its real local storage, its clock coarsened to 1 ms) under Xvfb. The longest
// rounds follow the machine's load.
//   ./scripts/build && ./scripts/with-display node bench/autosave.bench.mjs
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { installDomFakes } from '../tests/page/support/dom-fakes.js';
import { launchProgram, pageModuleScript } from '../tests/app/support/program.js';
import { buildSongProject } from './support/song-project.js';

const ROUNDS = 30;

// Runs in Node and in the page: the median and the longest of each step, in milliseconds.
const measure = `(modules, rounds) => {
  const { autosave, autosaving, projectData } = modules;
  autosaving.autosaveReady = true;
  const steps = {
    document: () => projectData(),
    json: (doc) => JSON.stringify(doc),
    storage: (_doc, text) => localStorage.setItem('corvessa:bench', text),
    autosave: () => autosave(),
  };
  const times = Object.fromEntries(Object.keys(steps).map((name) => [name, []]));
  for (let i = 0; i < rounds; i++) {
    let doc;
    let text;
    for (const [name, step] of Object.entries(steps)) {
      const start = performance.now();
      const value = step(doc, text);
      times[name].push(performance.now() - start);
      if (name === 'document') doc = value;
      if (name === 'json') text = value;
    }
  }
  localStorage.removeItem('corvessa:bench');
  const sorted = (v) => [...v].sort((a, b) => a - b);
  return Object.fromEntries(Object.entries(times).map(([name, v]) => [name, { median: sorted(v)[v.length >> 1], max: sorted(v).at(-1) }]));
}`;

installDomFakes();
const { editor, state } = await import('../build/page/app/arrange/model.js');
const { projectData } = await import('../build/page/app/project/document.js');
const { autosave, autosaving } = await import('../build/page/app/project/autosave.js');
buildSongProject(state, editor);
editor.unsaved = true;
const document = projectData();
const json = JSON.stringify(document);
const inNode = eval(measure)({ autosave, autosaving, projectData }, ROUNDS);

const rows = [['Node, in-memory storage', inNode]];
if (process.env.DISPLAY) {
  const home = mkdtempSync(join(tmpdir(), 'sonavell-bench-'));
  const run = launchProgram(home, [], pageModuleScript(`
const { editor, state } = await import('/app/arrange/model.js');
const { projectData } = await import('/app/project/document.js');
const { autosave, autosaving } = await import('/app/project/autosave.js');
const saved = JSON.parse(${JSON.stringify(json)});
while (!autosaving.autosaveReady) await new Promise((r) => setTimeout(r, 50));
Object.assign(state, saved.project);
for (const src of saved.sources) editor.sources.set(src.id, src);
editor.unsaved = true;
report({ webkit: (${measure})({ autosave, autosaving, projectData }, ${ROUNDS}), stored: localStorage.getItem('corvessa:autosave').length });`));
  const { webkit, stored } = await run.next('webkit', 120000);
  run.child.kill('SIGKILL');
  await run.exited;
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  if (Math.abs(stored - json.length) > 200) throw new Error(`the program stored ${stored} characters, not the document`);
  rows.push(['the program (WebKitGTK)', webkit]);
}

console.log(`document: ${(json.length / 1024).toFixed(0)} KB of JSON; median (longest) of ${ROUNDS}, ms`);
console.log('| where | projectData | JSON | local storage | whole autosave |');
console.log('|---|---|---|---|---|');
const cell = ({ median, max }) => `${median.toFixed(1)} (${max.toFixed(1)})`;
for (const [where, t] of rows) console.log(`| ${where} | ${cell(t.document)} | ${cell(t.json)} | ${cell(t.storage)} | ${cell(t.autosave)} |`);
