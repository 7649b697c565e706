// Dropouts in the program's playback: under Xvfb the program plays into a PulseAudio null sink
// (float, 44.1 kHz) that stands in for the sound card, and its monitor is recorded with parec while
// (1) a loop of beats 32–64 of the 500-clip, 40-track song (a pass every 16 s, the limiter on) and
// (2) a single 441.3 Hz tone on one track each play for 60 s, in one run. A dropout is a run of at
// least 16 frames of exact silence between the first and the last sound (neither the noise mix nor
// the tone has one of its own); each is recorded on its own. The counts follow the machine's load:
// compare the two of one run.
//   ./scripts/build && ./scripts/with-display node bench/playback_program.bench.mjs
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchProgram, pageModuleScript } from '../tests/app/support/program.js';
import { pause, visibleWindow, xdotool } from '../tests/app/support/windows.js';
import { deinterleave, startSoundServer } from '../tests/app/support/sound-server.js';
import { buildBenchSession } from './support/playback-session.js';

const RATE = 44100;
const SECONDS = 60;
const LOOP = { on: true, start: 32, end: 64 };

const probe = pageModuleScript(`const buildBenchSession = ${buildBenchSession};
const m = { ...(await import('/app/main.js')), ...(await import('/app/arrange/model.js')), ...(await import('/app/audio/transport.js')),
  ...(await import('/app/audio/playback.js')), ...(await import('/app/arrange/fx-record.js')), ...(await import('/app/arrange/edit.js')) };
await buildBenchSession({ loop: ${JSON.stringify(LOOP)} });
m.editor.playhead = ${LOOP.start};
const r = document.getElementById('btnPlay').getBoundingClientRect();
report({ ready: [r.x + r.width / 2, r.y + r.height / 2] });
while (!m.editor.playing) await new Promise((done) => setTimeout(done, 20));
await new Promise((done) => setTimeout(done, ${SECONDS * 1000}));
m.stopAndReturn();
report({ loopDone: true });
await new Promise((done) => setTimeout(done, 2000));
// a single tone on one track for the same time
const ctx = m.audio();
const tone = ctx.createBuffer(2, ctx.sampleRate * ${SECONDS + 2}, ctx.sampleRate);
for (let c = 0; c < 2; c++) { const d = tone.getChannelData(c); for (let i = 0; i < d.length; i++) d[i] = 0.3 * Math.sin(2 * Math.PI * 441.3 * i / ctx.sampleRate); }
m.editor.sources.set('tone', { id: 'tone', name: 'tone', buffer: tone, duration: tone.duration, bpm: 120, beatmatch: false, firstBeat: 0, stretches: new Map(), stretchPending: new Set() });
Object.assign(m.state, { tracks: [{ ...m.state.tracks[0], fx: m.defaultFx() }], clips: [{ id: 'tone', trackId: m.state.tracks[0].id, sourceId: 'tone', startBeat: 0, offset: 0, length: ${SECONDS + 2}, gain: 1, pitch: 0, reverse: false }] });
m.editor.loop.on = false;
m.editor.playhead = 0;
m.afterEdit();
await m.startPlay();
await new Promise((done) => setTimeout(done, ${SECONDS * 1000}));
m.stopAndReturn();
report({ done: true });`);

const GAP = 16;

// Seconds from the first to the last sound, and the dropouts between: runs of at least 16
// silent frames.
function dropouts([left, right]) {
  let first = -1;
  let last = -1;
  let count = 0;
  let quiet = 0;
  for (let i = 0; i < left.length; i++) {
    if (left[i] === 0 && right[i] === 0) {
      quiet++;
      continue;
    }
    if (first < 0) first = i;
    else if (quiet >= GAP) count++;
    last = i;
    quiet = 0;
  }
  return { seconds: first < 0 ? 0 : (last - first + 1) / RATE, count };
}

const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };
const home = mkdtempSync(join(tmpdir(), 'sonavell-playback-bench-'));
try {
  const sound = await startSoundServer(t, home, RATE);
  const loopRecording = await sound.record(join(home, 'loop.raw'));
  const run = launchProgram(home, [], probe, sound.clientEnv);
  cleanups.push(() => run.child.kill('SIGKILL'));
  const { ready } = await run.next('ready', 60000);
  const window = visibleWindow('Sonavell');
  xdotool('mousemove', '--window', window, String(Math.round(ready[0])), String(Math.round(ready[1])));
  pause(0.1);
  xdotool('click', '1');
  await run.next('loopDone', (SECONDS + 60) * 1000);
  const loop = dropouts(deinterleave(await loopRecording.stop()));
  const toneRecording = await sound.record(join(home, 'tone.raw'));
  await run.next('done', (SECONDS + 60) * 1000);
  pause(0.5);
  const tone = dropouts(deinterleave(await toneRecording.stop()));
  const heard = (s) => s.seconds.toFixed(1);
  console.log('| what played | seconds heard | dropouts |');
  console.log('|---|---|---|');
  console.log(`| loop of the 500-clip, 40-track song (beats ${LOOP.start}-${LOOP.end}, a pass every ${(LOOP.end - LOOP.start) / 2} s) | ${heard(loop)} | ${loop.count} |`);
  console.log(`| a single tone | ${heard(tone)} | ${tone.count} |`);
} finally {
  for (const fn of cleanups.reverse()) await fn();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}
