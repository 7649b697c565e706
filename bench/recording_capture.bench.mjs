// Main-thread time per captured second of a voice-over take, in headless Chromium with its fake
// microphone playing a looped 440 Hz tone, over an arrangement of one 60-second clip with its
// waveform on a "Mix" track and an empty, focused "Voice-over" track that every take goes on; each
// take is undone once placed, so every take and every span of playing starts from the same
// arrangement. Four figures:
// - Renderer main thread, CPU time: the nanoseconds on a CPU of the main thread of the page's
//   renderer process (the task whose id is the process id, /proc/<pid>/task/<pid>/schedstat) over
//   TAKE_SECONDS of a take, against as long of the same arrangement only playing (same view and
//   frame loop, no recording), alternated (each round in the other order), eight rounds through the
//   capture worklet, then four through the main-thread recorder (the script-processor fallback).
//   The renderer is the --type=renderer child whose main thread runs while the page plays. The
//   share is (recording − playing) / TAKE_SECONDS. Playing alone keeps the main thread busy 360 to
//   500 ms a second (the timeline is drawn whole on every frame) and single rounds scatter by about
//   20 ms a second (the standard deviation), so read the mean over the rounds.
// - Block handling: every call of the page's handler for the capture's blocks (appending a block,
//   the live waveform's bins, the Rec button's level for the next frame), timed in the page.
// - Live take drawing: drawLiveTake called once more in each animation frame of the take, on the
//   timeline's canvas at its size, as the frame loop calls it. "forced raster": a pixel read
//   before and after each call, less one more read with nothing left to draw. In this Chromium the
//   2D canvas is drawn through its GPU path on SwiftShader (calls recorded on the main thread,
//   rasterised in the GPU process), and a pixel read makes the main thread wait for that raster and
//   the read-back, so this figure counts another process's work as main-thread time. The one-pixel
//   floor is the same measure around painting one pixel over with its own colour: that much of each
//   forced figure is the benchmark's own. "calls only": two more worklet takes timing the calls
//   alone.
// - The worklet's blocks by the trace: over the two calls-only takes, Chromium's trace (categories
//   toplevel, blink, blink.user_timing) of the renderer's main thread between two marks the page
//   sets around the measured seconds; the thread time of every task that delivered a message port's
//   message (the task around a MessagePort::Accept): the block's delivery, its unpacking and the
//   handler, whole.
//   ./scripts/build && node bench/recording_capture.bench.mjs
import { loadavg } from 'node:os';
import { openEditor, startPageSession } from '../tests/e2e/support/browser.js';
import { untilStarted } from '../tests/e2e/support/arrangement.js';
import { clipOn, liveArrangement } from '../tests/e2e/support/live.js';
import { fakeCapture } from '../tests/e2e/support/fake-capture.js';
import { busiestWhile, mainThreadNs, rendererPids } from './support/thread-cpu.js';
import { messageTaskMs } from './support/trace-tasks.js';

const TAKE_SECONDS = 10;
const CPU_ROUNDS = { worklet: 8, 'script processor': 4 };
// the measured seconds start this far into the take or playback
const SETTLE_SECONDS = 1;
// user-timing marks around the measured seconds of a take timed inside the page
const WINDOW_MARKS = ['capture-from', 'capture-to'];
const ARRANGEMENT = {
  tracks: [{ id: 'mix', name: 'Mix' }, { id: 'voice', name: 'Voice-over', voice: true, color: '#ff5f8a' }],
  sources: [{ id: 's1', seconds: 60, level: 0.2, hz: 220 }],
  clips: [clipOn('c1', 'mix', 0, 60)],
};
const capture = fakeCapture('tone');
const session = await startPageSession({ browserArgs: capture.args });
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const loads = () => loadavg().map((x) => x.toFixed(1)).join(' ');

// Times every call of the capture's message handler and of the fallback's audio handler.
function timeHandlers() {
  window.__handlerMs = 0;
  const timed = (fn) => fn && function (event) {
    const t = performance.now();
    try {
      return fn.call(this, event);
    } finally {
      window.__handlerMs += performance.now() - t;
    }
  };
  for (const [proto, name] of [[MessagePort.prototype, 'onmessage'], [ScriptProcessorNode.prototype, 'onaudioprocess']]) {
    const own = Object.getOwnPropertyDescriptor(proto, name);
    Object.defineProperty(proto, name, { configurable: true, get() { return own.get.call(this); }, set(fn) { own.set.call(this, timed(fn)); } });
  }
}

// The editor with the arrangement, its waveform drawn from peaks, the voice-over track focused
// so that every take goes on it, and a first take started by a click.
async function openTakePage(initScript) {
  const { context, page } = await openEditor(session, { initScript });
  await page.goto(session.url + 'index.html');
  await untilStarted(page);
  await liveArrangement(page, ARRANGEMENT);
  await page.evaluate(async () => {
    const { editor } = await import('/app/arrange/model.js');
    const { afterEdit } = await import('/app/arrange/edit.js');
    const { computePeaks } = await import('/app/library/peaks.js');
    const { renderHeaders } = await import('/app/mixer/track-headers.js');
    const source = editor.sources.get('s1');
    source.peaks = computePeaks(source.buffer);
    editor.focusTrackId = 'voice';
    renderHeaders();
    afterEdit();
  });
  await page.click('#btnRec');
  await page.evaluate(async () => {
    const { takes } = await import('/app/audio/take-state.js');
    for (let waited = 0; !takes.rec; waited += 20) {
      if (waited > 20000) throw new Error('the first take did not start: ' + document.querySelector('#toast').textContent);
      await new Promise((r) => setTimeout(r, 20));
    }
  });
  return { context, page };
}

// Stops the take or playback; a take is awaited until placed and then undone, so every take and
// every playing span starts from the same arrangement.
function stopTake(page, recording) {
  return page.evaluate(async (recording) => {
    const { takes } = await import('/app/audio/take-state.js');
    const { editor, state } = await import('/app/arrange/model.js');
    const { stopAndReturn } = await import('/app/audio/transport.js');
    const { toggleRecording } = await import('/app/audio/recording.js');
    const { undo } = await import('/app/arrange/undo.js');
    if (!editor.playing || (recording && !takes.rec)) throw new Error('the take or playback ended early');
    if (!recording) return stopAndReturn();
    toggleRecording();
    for (let waited = 0; takes.savingTake || !state.clips.some((c) => c.trackId === 'voice'); waited += 20) {
      if (waited > 20000) throw new Error('the take was not placed: ' + document.querySelector('#toast').textContent);
      await new Promise((r) => setTimeout(r, 20));
    }
    undo();
    editor.selection.clear();
  }, recording);
}

// With `forced` the live take's drawing is timed with its raster forced; without, only its calls
// are timed, as the frame loop makes them: what the main thread itself spends on them.
async function takeCost(page, fallback, forced = true) {
  const traced = !forced && !fallback;
  if (traced) await session.browser.startTracing(page, { categories: ['toplevel', 'blink', 'blink.user_timing'] });
  const cost = await page.evaluate(async ({ seconds, fallback, forced, marks: WINDOW_MARKS }) => {
    const { takes } = await import('/app/audio/take-state.js');
    const { playback } = await import('/app/audio/playback.js');
    const { drawLiveTake: draw } = await import('/app/timeline/live-take.js');
    const { timelineCanvas } = await import('/app/ui/viewport.js');
    const { toggleRecording } = await import('/app/audio/recording.js');
    if (fallback) Object.defineProperty(playback.actx, 'audioWorklet', { value: undefined });
    // Reading a pixel makes the canvas rasterise what it has recorded at once, so the drawing is
    // timed with its raster, less the cost of reading a pixel with nothing left to draw. A read
    // after any drawing costs more than one after none, so the floor, the same measure of
    // painting one pixel over with its own colour, shows how much of the figure is the
    // benchmark's own.
    const rasterise = (ctx) => ctx.getImageData(0, 0, 1, 1);
    const timed = (ctx, drawing) => {
      rasterise(ctx);
      const t = performance.now();
      drawing();
      rasterise(ctx);
      const drawn = performance.now();
      rasterise(ctx);
      return 2 * drawn - t - performance.now();
    };
    let drawMs = 0;
    let floorMs = 0;
    const callsOnly = (ctx, ...args) => {
      const t = performance.now();
      draw(ctx, ...args);
      drawMs += performance.now() - t;
    };
    const timeDrawing = forced ? (ctx, ...args) => {
      drawMs += timed(ctx, () => draw(ctx, ...args));
      // the timeline's corner is opaque, so this paints it over exactly
      const [r, g, b] = rasterise(ctx).data;
      floorMs += timed(ctx, () => {
        ctx.save();
        ctx.fillStyle = `rgb(${r}, ${g}, ${b})`;
        ctx.fillRect(0, 0, 1, 1);
        ctx.restore();
      });
    } : callsOnly;
    let timing = true;
    const everyFrame = () => {
      if (!timing) return;
      const canvas = timelineCanvas();
      if (takes.rec) timeDrawing(canvas.getContext('2d'), canvas.clientWidth, canvas.clientHeight);
      requestAnimationFrame(everyFrame);
    };
    requestAnimationFrame(everyFrame);
    if (!takes.rec) toggleRecording();
    for (let waited = 0; takes.rec?.t0 == null; waited += 20) {
      if (waited > 20000) throw new Error('the take did not start: ' + document.querySelector('#toast').textContent);
      await new Promise((r) => setTimeout(r, 20));
    }
    const take = takes.rec;
    window.__handlerMs = 0;
    drawMs = 0;
    floorMs = 0;
    performance.mark(WINDOW_MARKS[0]);
    const from = playback.actx.currentTime;
    while (playback.actx.currentTime < from + seconds) await new Promise((r) => setTimeout(r, 50));
    const captured = playback.actx.currentTime - from;
    performance.mark(WINDOW_MARKS[1]);
    const handlerMs = window.__handlerMs;
    timing = false;
    return { worklet: take.proc instanceof AudioWorkletNode, forced, captured, handlerMs, drawMs, floorMs };
  }, { seconds: TAKE_SECONDS, fallback, forced, marks: WINDOW_MARKS });
  if (traced) cost.messages = messageTaskMs(JSON.parse((await session.browser.stopTracing()).toString()).traceEvents, WINDOW_MARKS);
  await stopTake(page, true);
  return cost;
}

// Starts a take or playback and resolves once the audio clock is SETTLE_SECONDS past its start.
function startTake(page, recording) {
  return page.evaluate(async ({ recording, settle }) => {
    const { takes } = await import('/app/audio/take-state.js');
    const { playback } = await import('/app/audio/playback.js');
    const { editor } = await import('/app/arrange/model.js');
    const { startPlay } = await import('/app/audio/transport.js');
    const { toggleRecording } = await import('/app/audio/recording.js');
    // the first take, started by a click, may still be setting up
    if (!recording) startPlay();
    else if (!takes.rec) toggleRecording();
    const began = () => (recording ? takes.rec?.t0 : editor.playing && playback.segs[0]?.t0);
    for (let waited = 0; !(began() != null && playback.actx.currentTime > began() + settle); waited += 20) {
      if (waited > 20000) throw new Error('no take or playback: ' + document.querySelector('#toast').textContent);
      await new Promise((r) => setTimeout(r, 20));
    }
    if (recording && !(takes.rec.proc instanceof AudioWorkletNode) !== !playback.actx.audioWorklet) {
      throw new Error('the take does not go through the capture road asked for');
    }
  }, { recording, settle: SETTLE_SECONDS });
}

// Milliseconds the renderer's main thread runs per second over TAKE_SECONDS of a take or playback.
async function mainThreadMsPerSecond(page, pid, recording) {
  await startTake(page, recording);
  const cpu = mainThreadNs(pid);
  const wall = process.hrtime.bigint();
  await sleep(TAKE_SECONDS * 1000);
  const ms = (mainThreadNs(pid) - cpu) / 1e6 / (Number(process.hrtime.bigint() - wall) / 1e9);
  await stopTake(page, recording);
  await sleep(300);
  return ms;
}

// The in-page measures: three takes through the worklet with the raster forced, two with the
// drawing's calls only, then one through the fallback.
async function handlingAndRaster() {
  const { context, page } = await openTakePage(timeHandlers);
  const rows = [];
  for (let run = 0; run < 3; run++) rows.push(await takeCost(page, false));
  for (let run = 0; run < 2; run++) rows.push(await takeCost(page, false, false));
  rows.push(await takeCost(page, true));
  await context.close();
  return rows;
}

// The renderer's main thread recording against playing, alternately (each round in the other
// order), first through the worklet, then through the fallback.
async function mainThreadCost() {
  const { context, page } = await openTakePage();
  await startTake(page, true);
  await stopTake(page, true);
  const renderers = rendererPids();
  const found = await busiestWhile(renderers, async () => {
    await startTake(page, false);
    await sleep(2000);
    await stopTake(page, false);
  });
  console.log(`renderers ${renderers.join(', ')}: main threads ran ${found.grew.map((ns) => (ns / 1e6).toFixed(0)).join(', ')} ms ` +
    `over about 3 s of playing; measuring ${found.pid}`);
  const rounds = [];
  for (const [capture, count] of Object.entries(CPU_ROUNDS)) {
    if (capture === 'script processor') {
      await page.evaluate(async () => {
        const { playback } = await import('/app/audio/playback.js');
        Object.defineProperty(playback.actx, 'audioWorklet', { value: undefined });
      });
    }
    for (let round = 0; round < count; round++) {
      const order = round % 2 ? [true, false] : [false, true];
      const ms = {};
      for (const recording of order) ms[recording ? 'recording' : 'playing'] = await mainThreadMsPerSecond(page, found.pid, recording);
      rounds.push({ capture, round: round + 1, ...ms, load: loads() });
    }
  }
  await context.close();
  return rounds;
}

function spread(values) {
  const mean = values.reduce((s, v) => s + v, 0) / values.length;
  const sd = Math.sqrt(values.reduce((s, v) => s + (v - mean) ** 2, 0) / Math.max(1, values.length - 1));
  return { mean, sd, min: Math.min(...values), max: Math.max(...values) };
}

try {
  console.log(`load average at the start: ${loads()}`);
  const inPage = await handlingAndRaster();
  const cpu = await mainThreadCost();
  console.log(`load average at the end: ${loads()}\n`);

  console.log('Renderer main thread, CPU ms per second (schedstat), recording against only playing:\n');
  console.log('| capture | round | playing | recording | recording − playing | share of the main thread | load average |');
  console.log('|---|---|---|---|---|---|---|');
  for (const r of cpu) {
    const cost = r.recording - r.playing;
    console.log(`| ${r.capture} | ${r.round} | ${r.playing.toFixed(1)} | ${r.recording.toFixed(1)} | ${cost.toFixed(1)} | ${(cost / 10).toFixed(2)} % | ${r.load} |`);
  }
  for (const capture of Object.keys(CPU_ROUNDS)) {
    const s = spread(cpu.filter((r) => r.capture === capture).map((r) => r.recording - r.playing));
    console.log(`\n${capture}: the capture's share ${(s.mean / 10).toFixed(2)} % (${s.mean.toFixed(1)} ms per captured second; ` +
      `differences ${s.min.toFixed(1)} to ${s.max.toFixed(1)}, standard deviation ${s.sd.toFixed(1)})`);
  }

  console.log('\nTimed inside the page, ms per captured second (the drawing with its raster forced by pixel reads, or its calls only):\n');
  console.log('| capture | captured s | block handling | live take drawing | timed as | share of the main thread | one-pixel floor |');
  console.log('|---|---|---|---|---|---|---|');
  for (const row of inPage) {
    const handling = row.handlerMs / row.captured;
    const drawing = row.drawMs / row.captured;
    const floor = row.forced ? (row.floorMs / row.captured).toFixed(3) : '';
    console.log(`| ${row.worklet ? 'worklet' : 'script processor'} | ${row.captured.toFixed(1)} | ${handling.toFixed(3)} | ${drawing.toFixed(3)} | ${row.forced ? 'forced raster' : 'calls only'} | ${((handling + drawing) / 10).toFixed(3)} % | ${floor} |`);
  }

  console.log('\nThe worklet\'s blocks as the renderer main thread runs them, by the trace (whole tasks: delivery and the handler):\n');
  console.log('| captured s | message tasks | CPU ms per captured second | share of the main thread |');
  console.log('|---|---|---|---|');
  for (const row of inPage.filter((r) => r.messages)) {
    const ms = row.messages.ms / row.captured;
    console.log(`| ${row.captured.toFixed(1)} | ${row.messages.count} | ${ms.toFixed(3)} | ${(ms / 10).toFixed(3)} % |`);
  }
} finally {
  await session.close();
  capture.remove();
}
