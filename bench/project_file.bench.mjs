// Saving and opening a project: the document of a 500-clip arrangement with 200 used songs
// (bench/support/song-project.js, a tenth of them with 400-beat maps), 405 KB of JSON, 21 KB as a
// file. Save is encodeProject(projectData()); decode is decodeProject; open is decode, check and
// loadProject to its report, without audio. In Node the songs become placeholders; reference: the
// same document with JSON.stringify and zlib.deflateRawSync, and zlib.inflateRawSync with
// JSON.parse. In the program (under a display) every song is found at its saved absPath through the
// real bridge (200 small files on disk, each file_info answered by the host), with reading audio
// refused so nothing is decoded; its reference is the same 200 bare file_info calls side by side,
// as loading asks them, and one after another for comparison. Medians of 20, the program's open and
// its reference interleaved round by round, all in one run.
//   ./scripts/build && ./scripts/with-display node bench/project_file.bench.mjs
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import zlib from 'node:zlib';
import { installDomFakes } from '../tests/page/support/dom-fakes.js';
import { SKIP_MISSING_SONGS, answering } from '../tests/page/support/dialog-answers.js';

const page = installDomFakes();
const { editor, state } = await import('../build/page/app/arrange/model.js');
const { fillHooks } = await import('../build/page/app/hooks.js');
const { decodeProject, encodeProject } = await import('../build/page/app/project/codec.js');
const { projectData } = await import('../build/page/app/project/document.js');
const { openBytes } = await import('../build/page/app/project/project-files.js');
const { setDirty } = await import('../build/page/app/project/unsaved.js');
const { buildSongProject } = await import('./support/song-project.js');
fillHooks({ setDirty });

const ROUNDS = 20;
const SONGS = 200;
// The program's home, holding the songs at their saved paths.
const home = mkdtempSync(join(tmpdir(), 'sonavell-bench-'));
const songPath = (i) => join(home, 'Music', `Artist ${i % 97}`, `Song number ${i}.mp3`);
const songSize = (i) => 1000 + i;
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

buildSongProject(state, editor, { songPath, songSize });
const document = projectData(null);
const saved = new Uint8Array(await (await encodeProject(document)).arrayBuffer());
const json = JSON.stringify(document);

const ours = {
  save: await timed(async () => new Uint8Array(await (await encodeProject(projectData(null))).arrayBuffer())),
  decode: await timed(() => decodeProject(saved)),
  open: await timed(async () => {
    editor.sources.clear();
    // In a plain page the songs are not found: the question where they are is answered at once.
    if (!(await answering(page, SKIP_MISSING_SONGS, () => openBytes(saved, 'Bench.corvessa', null)))) throw new Error('did not open');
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

// In the program's web view (WebKitGTK), under Xvfb: save and decode as above; open with every
// song found at its saved path (reading audio refused, so nothing is decoded) against the same
// number of bare file_info calls, side by side as loading asks them, and one after another.
if (process.env.DISPLAY) {
  const { launchProgram, pageModuleScript } = await import('../tests/app/support/program.js');
  for (let i = 0; i < SONGS; i++) {
    mkdirSync(dirname(songPath(i)), { recursive: true });
    writeFileSync(songPath(i), Buffer.alloc(songSize(i)));
  }
  const run = launchProgram(home, [], pageModuleScript(`
const { encodeProject, decodeProject } = await import('/app/project/codec.js');
const { openBytes } = await import('/app/project/project-files.js');
const { editor } = await import('/app/arrange/model.js');
const { desktop } = await import('/desktop.js');
const document = JSON.parse(${JSON.stringify(json)});
const paths = document.sources.map((s) => s.absPath);
const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
const time = async (step) => { const s = performance.now(); await step(); return performance.now() - s; };
const timed = async (step) => { const t = []; for (let i = 0; i < ${ROUNDS}; i++) t.push(await time(step)); return median(t); };
const bytes = new Uint8Array(await (await encodeProject(document)).arrayBuffer());
desktop.readFile = () => Promise.reject(new Error('no audio is read in this benchmark'));
const open = async () => {
  editor.sources.clear();
  editor.libOrder.length = 0;
  await openBytes(bytes, 'Bench.corvessa', null);
  const shown = window.document.querySelector('#toast').textContent;
  if (shown !== 'Opened "Bench"') throw new Error(shown);
};
const infosSideBySide = () => Promise.all(paths.map((p) => desktop.fileInfo(p)));
const infosInTurn = async () => { for (const p of paths) await desktop.fileInfo(p); };
const rounds = { open: [], sideBySide: [], inTurn: [] };
try {
  await open();
  for (let i = 0; i < ${ROUNDS}; i++) {
    rounds.open.push(await time(open));
    rounds.sideBySide.push(await time(infosSideBySide));
    rounds.inTurn.push(await time(infosInTurn));
  }
  report({ webkit: {
    save: await timed(async () => new Uint8Array(await (await encodeProject(JSON.parse(JSON.stringify(document)))).arrayBuffer())),
    decode: await timed(() => decodeProject(bytes)),
    open: median(rounds.open), sideBySide: median(rounds.sideBySide), inTurn: median(rounds.inTurn),
  } });
} catch (error) {
  report({ webkit: { error: String(error?.message ?? error) } });
}`));
  try {
    const { webkit } = await run.next('webkit', 300000);
    if (webkit.error) throw new Error(webkit.error);
    console.log(`\nIn the program (WebKitGTK): save ${webkit.save.toFixed(1)} ms, decode ${webkit.decode.toFixed(1)} ms`);
    console.log(`open with all ${SONGS} songs found at their saved paths, to the report: ${webkit.open.toFixed(1)} ms`);
    console.log(`${SONGS} bare file_info calls side by side: ${webkit.sideBySide.toFixed(1)} ms ` +
      `(open = ${(webkit.open / webkit.sideBySide).toFixed(2)} x); one after another: ${webkit.inTurn.toFixed(1)} ms`);
  } finally {
    run.child.kill('SIGKILL');
    await run.exited;
  }
}
rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
