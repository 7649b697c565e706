// Main-thread time per captured second of a voice-over take, in headless Chromium with its fake
// microphone playing a tone: the page's handling of the capture worklet's blocks (appending them,
// the live waveform and the Rec button's level) and the live take's drawing on the timeline with
// its rasterising, against the main-thread recorder (the script-processor fallback) in the same
// run.
//   ./scripts/build && node bench/recording_capture.bench.mjs
import { openEditor, startPageSession } from '../tests/e2e/support/browser.js';
import { untilStarted } from '../tests/e2e/support/arrangement.js';
import { fakeCapture } from '../tests/e2e/support/fake-capture.js';

const TAKE_SECONDS = 10;
const capture = fakeCapture('tone');
const session = await startPageSession({ browserArgs: capture.args });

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

async function takeCost(page, fallback) {
  return page.evaluate(async ({ seconds, fallback }) => {
    const { takes } = await import('/app/audio/take-state.js');
    const { playback } = await import('/app/audio/playback.js');
    const { hooks } = await import('/app/hooks.js');
    const { toggleRecording } = await import('/app/audio/recording.js');
    if (fallback) Object.defineProperty(playback.actx, 'audioWorklet', { value: undefined });
    // The canvas records its drawing and rasterises it on this thread too, when the frame is
    // shown: reading a pixel makes it rasterise at once, so the drawing is timed with its raster,
    // less the cost of reading a pixel with nothing left to draw. A read after any drawing costs
    // more than one after none, so the floor, the same measure of painting one pixel over with its
    // own colour, shows how much of the figure is the benchmark's own.
    const draw = hooks.drawLiveTake;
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
    hooks.drawLiveTake = (ctx, ...args) => {
      drawMs += timed(ctx, () => draw(ctx, ...args));
      // the timeline's corner is opaque, so this paints it over exactly
      const [r, g, b] = rasterise(ctx).data;
      floorMs += timed(ctx, () => {
        ctx.save();
        ctx.fillStyle = `rgb(${r}, ${g}, ${b})`;
        ctx.fillRect(0, 0, 1, 1);
        ctx.restore();
      });
    };
    if (fallback) toggleRecording();
    for (let waited = 0; takes.rec?.t0 == null; waited += 20) {
      if (waited > 20000) throw new Error('the take did not start: ' + document.querySelector('#toast').textContent);
      await new Promise((r) => setTimeout(r, 20));
    }
    const take = takes.rec;
    window.__handlerMs = 0;
    drawMs = 0;
    floorMs = 0;
    const from = playback.actx.currentTime;
    while (playback.actx.currentTime < from + seconds) await new Promise((r) => setTimeout(r, 50));
    const captured = playback.actx.currentTime - from;
    const handlerMs = window.__handlerMs;
    toggleRecording();
    // the next take starts once this one is placed, as placing it would end the next
    while (takes.rec || takes.savingTake) await new Promise((r) => setTimeout(r, 20));
    await new Promise((r) => setTimeout(r, 200));
    hooks.drawLiveTake = draw;
    return { worklet: take.proc instanceof AudioWorkletNode, captured, handlerMs, drawMs, floorMs };
  }, { seconds: TAKE_SECONDS, fallback });
}

try {
  const { page } = await openEditor(session, { initScript: timeHandlers });
  await page.goto(session.url + 'index.html');
  await untilStarted(page);
  await page.click('#btnRec');
  const rows = [];
  for (let run = 0; run < 3; run++) {
    if (run) await page.evaluate(async () => (await import('/app/audio/recording.js')).toggleRecording());
    rows.push(await takeCost(page, false));
  }
  rows.push(await takeCost(page, true));
  console.log('| capture | captured s | block handling ms per captured s | live take drawing ms per captured s | share of the main thread | one-pixel floor ms per captured s |');
  console.log('|---|---|---|---|---|---|');
  for (const row of rows) {
    const handling = row.handlerMs / row.captured;
    const drawing = row.drawMs / row.captured;
    console.log(`| ${row.worklet ? 'worklet' : 'script processor'} | ${row.captured.toFixed(1)} | ${handling.toFixed(3)} | ${drawing.toFixed(3)} | ${((handling + drawing) / 10).toFixed(3)} % | ${(row.floorMs / row.captured).toFixed(3)} |`);
  }
} finally {
  await session.close();
  capture.remove();
}
