// Gaps in the program's playback per hour, on the machine as it is and with every core kept busy.
// Under Xvfb the program plays one clip of a steady 997 Hz tone for MINUTES into a PulseAudio null
// sink (float, 44.1 kHz) that stands in for the sound card; the sink's monitor is recorded with
// parec. The tone obeys x[n+1] = 2 cos(w) x[n] - x[n-1] to float precision, so every gap, skipped
// or repeated stretch of the playback shows as a run of samples that misses the recurrence; each
// run is one gap, and the gaps are scaled to an hour of what was heard. The loaded run keeps one
// busy thread per core going (at normal priority) for as long as the tone plays. Give PROGRAM to
// time another build (its web-process extension is taken from beside it).
//   ./scripts/build && ./scripts/with-display node bench/playback_gaps.bench.mjs [MINUTES] [PROGRAM]
import { mkdtempSync, rmSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { Worker } from 'node:worker_threads';
import { PROGRAM, launchProgram, pageModuleScript } from '../tests/app/support/program.js';
import { clickAt, visibleWindow } from '../tests/app/support/windows.js';
import { deinterleave, startSoundServer } from '../tests/app/support/sound-server.js';
import { oneClipArrangement } from '../tests/app/support/one-clip.js';

const RATE = 44100;
const TONE_HZ = 997;
const MINUTES = Number(process.argv[2] ?? 10);
const program = process.argv[3] ?? PROGRAM;
const SECONDS = MINUTES * 60;
// The clip's ramps and the track's filters settle within this much of each end.
const EDGE_S = 0.2;
const MISS = 1e-4;

const probe = pageModuleScript(`
await import('/app/main.js');
const m = { ...(await import('/app/arrange/model.js')), ...(await import('/app/audio/playback.js')),
  ...(await import('/app/arrange/fx-record.js')), ...(await import('/app/arrange/edit.js')) };
const ctx = m.audio();
const buffer = ctx.createBuffer(2, ctx.sampleRate * ${SECONDS}, ctx.sampleRate);
for (let c = 0; c < 2; c++) {
  const data = buffer.getChannelData(c);
  for (let i = 0; i < data.length; i++) data[i] = 0.3 * Math.sin(2 * Math.PI * ${TONE_HZ} * i / ctx.sampleRate);
}
${oneClipArrangement('tone', SECONDS)}
const r = document.getElementById('btnPlay').getBoundingClientRect();
report({ ready: [r.x + r.width / 2, r.y + r.height / 2] });
while (!m.editor.playing) await new Promise((done) => setTimeout(done, 50));
while (m.editor.playing) await new Promise((done) => setTimeout(done, 200));
report({ ended: true });`);

// Seconds heard and the runs of samples, between the first and the last sound, that miss the tone.
function gaps(left) {
  let first = left.findIndex((v) => v !== 0);
  let last = left.length - 1;
  while (last > first && left[last] === 0) last--;
  if (first < 0) return { seconds: 0, count: 0 };
  const seconds = (last - first + 1) / RATE;
  first += Math.round(EDGE_S * RATE);
  last -= Math.round(EDGE_S * RATE);
  const twice = 2 * Math.cos((2 * Math.PI * TONE_HZ) / RATE);
  let count = 0;
  let inGap = false;
  for (let i = first + 1; i < last - 1; i++) {
    const miss = Math.abs(left[i + 1] - twice * left[i] + left[i - 1]) > MISS;
    if (miss && !inGap) count++;
    inGap = miss;
  }
  return { seconds, count };
}

function busyCores() {
  const source = 'const { parentPort } = require("node:worker_threads"); let stop = false; parentPort.on("message", () => (stop = true)); (function spin() { const until = Date.now() + 50; while (Date.now() < until); if (!stop) setImmediate(spin); })();';
  const workers = cpus().map(() => new Worker(source, { eval: true }));
  return async () => Promise.all(workers.map((w) => { w.postMessage('stop'); return w.terminate(); }));
}

async function playOnce(loaded) {
  const cleanups = [];
  const t = { after: (fn) => cleanups.push(fn) };
  const home = mkdtempSync(join(tmpdir(), 'sonavell-gaps-bench-'));
  try {
    const sound = await startSoundServer(t, home, RATE);
    const recorder = await sound.record(join(home, 'monitor.raw'));
    const run = launchProgram(home, [], probe, sound.clientEnv, program);
    cleanups.push(() => run.child.kill('SIGKILL'));
    const ready = (await run.next('ready', 120000)).ready;
    const stopLoad = loaded ? busyCores() : null;
    const loads = [];
    const sampler = setInterval(() => loads.push(loadavg()[0]), 5000);
    clickAt(visibleWindow('Sonavell'), ready);
    await run.next('ended', (SECONDS + 120) * 1000);
    clearInterval(sampler);
    await stopLoad?.();
    await new Promise((done) => setTimeout(done, 1000));
    const heard = gaps(deinterleave(await recorder.stop())[0]);
    return { ...heard, load: loads.length ? Math.max(...loads) : loadavg()[0] };
  } finally {
    for (const fn of cleanups.reverse()) await fn();
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

console.log(`${program}, ${MINUTES} min of a tone each`);
console.log('| machine | seconds heard | gaps | gaps per hour | load average (1 min, highest) |');
console.log('|---|---|---|---|---|');
for (const loaded of [false, true]) {
  const { seconds, count, load } = await playOnce(loaded);
  const perHour = seconds ? (count * 3600) / seconds : NaN;
  console.log(`| ${loaded ? `every core busy (${cpus().length} threads)` : 'as it is'} | ${seconds.toFixed(1)} | ${count} | ${perHour.toFixed(1)} | ${load.toFixed(1)} |`);
}
