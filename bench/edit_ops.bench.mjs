// Edits and their undo on the large project (bench/large-project.mjs: 500 clips on 40 tracks, 5,000
// library files), with one step of history before each edit, as in use. Each edit runs on a fresh
// copy, 21 times; pushUndo alone is timed in the same state just before each edit, so both meet the
// same heap. The edits go through the commands themselves: splitAtPlayhead with the cursor inside
// all 500 clips, paste of 50 copied clips, repeatSelection(32) of 10 clips; undo is undo() right
// after. Prints medians, and the edit and its undo over pushUndo.
// An undo writes the redo snapshot and reads the older arrangement back; the split's redo snapshot
// holds 1,000 clips against the 500 pushUndo wrote, so its undo costs the most over pushUndo.
//   node --expose-gc bench/edit_ops.bench.mjs
import { editor } from '../page/app/arrange/model.js';
import { clearHistory, pushUndo, undo, undoStack } from '../page/app/arrange/undo.js';
import { splitAtPlayhead } from '../page/app/arrange/clip-edits.js';
import { copySelection, paste, repeatSelection } from '../page/app/arrange/clipboard.js';
import { state } from '../page/app/arrange/model.js';
import { loadLargeProject } from './large-project.mjs';

const RUNS = 21;

// One step of history, as in use: a snapshot compares its timing text with the one before it.
function fresh() {
  loadLargeProject();
  clearHistory();
  pushUndo();
  editor.selection.clear();
  Object.assign(editor, { playhead: 100, playing: false, focusTrackId: 't0' });
}

const selectFirst = (n) => {
  editor.selection.clear();
  for (const c of state.clips.slice(0, n)) editor.selection.add(c.id);
};

function timed(fn) {
  globalThis.gc?.();
  const t = process.hrtime.bigint();
  fn();
  return Number(process.hrtime.bigint() - t) / 1e6;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

const OPS = {
  'split at the playhead (500 clips under it)': { prepare: () => editor.selection.clear(), run: splitAtPlayhead },
  'paste of 50 clips': { prepare: () => { selectFirst(50); copySelection(); }, run: paste },
  'repeat of 10 clips 32 times': { prepare: () => selectFirst(10), run: () => repeatSelection(32) },
};

// pushUndo alone is timed in the same state just before each edit, so both meet the same heap.
console.log('| edit | pushUndo ms | edit ms | edit / pushUndo | undo ms | undo / pushUndo |');
console.log('|---|---|---|---|---|---|');
for (const [name, { prepare, run }] of Object.entries(OPS)) {
  const pushes = [];
  const edits = [];
  const undos = [];
  for (let i = 0; i < RUNS; i++) {
    fresh();
    prepare();
    pushes.push(timed(pushUndo));
    undoStack.pop();
    edits.push(timed(run));
    undos.push(timed(undo));
  }
  const p = median(pushes);
  const e = median(edits);
  const u = median(undos);
  console.log(`| ${name} | ${p.toFixed(2)} | ${e.toFixed(2)} | ${(e / p).toFixed(2)} | ${u.toFixed(2)} | ${(u / p).toFixed(2)} |`);
}
