// 300 × pushUndo on the large project (bench/large-project.mjs: 40 tracks, a quarter with a
// 20-point automation line; 500 clips, a fifth with gain points; 20 tempo changes; 30 markers;
// 5,000 library files, one in 20 with a 64-anchor beat map), moving one clip between snapshots.
// Prints the median, 95th percentile and worst pushUndo, the size of one snapshot's two JSON texts
// (arrangement and sources' timing), and the heap growth after a forced collection with all 300
// snapshots held (snapshots with equal timing share one string, counted once).
// A snapshot holds the timing of every known source, used or not, so with a large library most of
// its size is the library's beat maps.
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
