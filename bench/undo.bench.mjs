// pushUndo on a large project: 500 clips on 40 tracks and 5,000 library files, 300 snapshots:
//   node --expose-gc bench/undo.bench.mjs
import { state } from '../page/app/arrange/model.js';
import { loadLargeProject } from './large-project.mjs';
import { clearHistory, pushUndo, undoStack } from '../page/app/arrange/undo.js';

const SNAPSHOTS = 300;

loadLargeProject();

const heap = () => {
  globalThis.gc?.();
  return process.memoryUsage().heapUsed;
};

clearHistory();
const before = heap();
const times = [];
for (let i = 0; i < SNAPSHOTS; i++) {
  state.clips[i % 500].startBeat += 1;
  const t = process.hrtime.bigint();
  pushUndo();
  times.push(Number(process.hrtime.bigint() - t) / 1e6);
}
const held = heap() - before;
times.sort((a, b) => a - b);
// Snapshots with equal timing share one string, counted once.
const texts = new Set(undoStack.flatMap((s) => [s.arrangement, s.timing]));
const chars = [...texts].reduce((sum, text) => sum + text.length, 0);
console.log(`pushUndo: median ${times[SNAPSHOTS >> 1].toFixed(2)} ms, 95th ${times[Math.floor(SNAPSHOTS * 0.95)].toFixed(2)} ms, worst ${times.at(-1).toFixed(2)} ms`);
console.log(`snapshot size ${((undoStack[0].arrangement.length + undoStack[0].timing.length) / 1024).toFixed(0)} KiB; ${SNAPSHOTS} snapshots ${(chars / 1048576).toFixed(1)} MiB of text, heap grew ${(held / 1048576).toFixed(1)} MiB${globalThis.gc ? '' : ' (run with --expose-gc for a settled figure)'}`);
