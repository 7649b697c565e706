// pushUndo on a large project: 500 clips on 40 tracks and 5,000 library files, 300 snapshots:
//   node --expose-gc bench/undo.bench.mjs
import { editor, state } from '../page/app/arrange/model.js';
import { clearHistory, pushUndo, undoStack } from '../page/app/arrange/undo.js';

const SNAPSHOTS = 300;

state.tracks = Array.from({ length: 40 }, (_, i) => ({
  id: 't' + i, name: 'Track ' + (i + 1), color: '#4fb3ff', volume: 1, pan: 0, mute: false, solo: false,
  fx: { eq: { low: 0, mid: 0, high: 0 }, comp: { on: false }, reverb: 0.1, delay: 0 },
  env: i % 4 ? undefined : { volume: Array.from({ length: 20 }, (_, k) => ({ beat: k * 4, v: 0.8 })) },
}));
state.clips = Array.from({ length: 500 }, (_, i) => ({
  id: 'c' + (100 + i), trackId: 't' + (i % 40), sourceId: `Music/Artist ${i % 97}/Song number ${i}.mp3`,
  startBeat: (i % 13) * 16, offset: 1.5, length: 180 + (i % 60), gain: 1, fadeIn: 1, fadeOut: 2,
  fadeInCurve: 'smooth', gainPts: i % 5 ? undefined : [{ r: 0, v: 1 }, { r: 8, v: 0.5 }, { r: 16, v: 1 }],
}));
state.tempos = Array.from({ length: 20 }, (_, i) => ({ id: 'tm' + i, beat: (i + 1) * 32, bpm: 120 + i, ramp: i % 2 === 0 }));
state.markers = Array.from({ length: 30 }, (_, i) => ({ id: 'm' + i, beat: i * 16, name: 'Marker ' + i }));
for (let i = 0; i < 5000; i++) {
  const id = `Music/Artist ${i % 97}/Song number ${i}.mp3`;
  const beatMap = i % 20 ? null : Array.from({ length: 64 }, (_, k) => ({ t: 0.2 + k * 0.49, beat: k }));
  editor.sources.set(id, { id, name: `Song number ${i}`, bpm: 120 + (i % 40), beatmatch: true, firstBeat: 0.2, beatMap });
}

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
const chars = undoStack.reduce((sum, s) => sum + s.length, 0);
console.log(`pushUndo: median ${times[SNAPSHOTS >> 1].toFixed(2)} ms, 95th ${times[Math.floor(SNAPSHOTS * 0.95)].toFixed(2)} ms, worst ${times.at(-1).toFixed(2)} ms`);
console.log(`snapshot size ${(undoStack[0].length / 1024).toFixed(0)} KiB; ${SNAPSHOTS} snapshots ${(chars / 1048576).toFixed(1)} MiB of text, heap grew ${(held / 1048576).toFixed(1)} MiB${globalThis.gc ? '' : ' (run with --expose-gc for a settled figure)'}`);
