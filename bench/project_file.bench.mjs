// Saving and opening a 500-clip, 200-song project, against JSON with Node's zlib on the same
// document. Open is without audio: songs become placeholders, nothing is decoded.
// Run after ./scripts/build: node bench/project_file.bench.mjs
import zlib from 'node:zlib';
import { installDomFakes } from '../tests/page/dom-fakes.js';

installDomFakes();
const { editor, state } = await import('../build/page/app/arrange/model.js');
const { fillHooks } = await import('../build/page/app/hooks.js');
const { decodeProject, encodeProject } = await import('../build/page/app/project/codec.js');
const { projectData } = await import('../build/page/app/project/document.js');
const { openBytes } = await import('../build/page/app/project/project-files.js');
const { setDirty } = await import('../build/page/app/project/unsaved.js');
const { buildSongProject } = await import('./support/song-project.js');
fillHooks({ setDirty });

const ROUNDS = 20;
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
async function timed(step) {
  const times = [];
  for (let i = 0; i < ROUNDS; i++) {
    const start = performance.now();
    await step();
    times.push(performance.now() - start);
  }
  return median(times);
}

buildSongProject(state, editor);
const document = projectData(null);
const saved = new Uint8Array(await (await encodeProject(document)).arrayBuffer());
const json = JSON.stringify(document);

const ours = {
  save: await timed(async () => new Uint8Array(await (await encodeProject(projectData(null))).arrayBuffer())),
  decode: await timed(() => decodeProject(saved)),
  open: await timed(async () => {
    editor.sources.clear();
    if (!(await openBytes(saved, 'Bench.corvessa', null))) throw new Error('did not open');
  }),
};
const reference = {
  save: await timed(() => zlib.deflateRawSync(Buffer.from(JSON.stringify(projectData(null))))),
  decode: await timed(() => JSON.parse(zlib.inflateRawSync(saved.subarray(12)).toString())),
};

console.log(`document: ${(json.length / 1024).toFixed(0)} KB of JSON, file ${(saved.length / 1024).toFixed(0)} KB; median of ${ROUNDS}`);
console.log('| step | ours (ms) | JSON + zlib (ms) |');
console.log('|---|---|---|');
console.log(`| save (document, JSON, deflate) | ${ours.save.toFixed(1)} | ${reference.save.toFixed(1)} |`);
console.log(`| decode (inflate, JSON) | ${ours.decode.toFixed(1)} | ${reference.decode.toFixed(1)} |`);
console.log(`| open without audio (decode, check, load) | ${ours.open.toFixed(1)} | — |`);

// The same document in the program's web view (WebKitGTK), under Xvfb.
if (process.env.DISPLAY) {
  const { launchProgram, pageModuleScript } = await import('../tests/app/support/program.js');
  const { mkdtempSync, rmSync } = await import('node:fs');
  const { tmpdir } = await import('node:os');
  const { join } = await import('node:path');
  const home = mkdtempSync(join(tmpdir(), 'sonavell-bench-'));
  const run = launchProgram(home, [], pageModuleScript(`
const { encodeProject, decodeProject } = await import('/app/project/codec.js');
const { openBytes } = await import('/app/project/project-files.js');
const { editor } = await import('/app/arrange/model.js');
const document = JSON.parse(${JSON.stringify(json)});
const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
const timed = async (step) => { const t = []; for (let i = 0; i < ${ROUNDS}; i++) { const s = performance.now(); await step(); t.push(performance.now() - s); } return median(t); };
const bytes = new Uint8Array(await (await encodeProject(document)).arrayBuffer());
report({ webkit: {
  save: await timed(async () => new Uint8Array(await (await encodeProject(JSON.parse(JSON.stringify(document)))).arrayBuffer())),
  decode: await timed(() => decodeProject(bytes)),
  open: await timed(async () => { editor.sources.clear(); await openBytes(bytes, 'Bench.corvessa', null); }),
} });`));
  const { webkit } = await run.next('webkit', 120000);
  run.child.kill('SIGKILL');
  await run.exited;
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  console.log(`\nIn the program (WebKitGTK): save ${webkit.save.toFixed(1)} ms, decode ${webkit.decode.toFixed(1)} ms, ` +
    `open without audio ${webkit.open.toFixed(1)} ms`);
}
