// Mouse drags on the timeline in headless Chromium at 1440 × 900, device pixel ratio 2. A step is
// one mouse move of a drag under way (a synthetic window event, as the drag follows the window) and
// the frame's drawing after it; the plain redraw draws the same view unchanged. A pixel of both
// canvases a draw paints (lanes and ruler) is read back after each draw, untimed, so no draw
// inherits the other's backlog.
// (b) moving 50 selected clips among 500 (40 tracks, magnetic snapping): the step against a plain
// redraw, the drag's handler alone, and the frame interval over 60 animation frames with a step on
// each (drawn by the page's own frame loop) against 60 with only a redraw request on each;
// (c) a right-edge repeat drag growing to 1,000 repeats, run after (b) in the same page: median,
// 99th percentile and worst step, and the page's garbage collections during the drag (major ones
// and scavenges with their pauses, from a trace of its main thread).
// The tails follow the machine's load: on a busy machine (load average 45 and more) the scheduler
// stalls steps (the drag's handler alone, which does almost nothing, took up to 90 ms), the frame
// interval stays at 16.7 ms only on a quiet machine, and a drag that starts with the browser's heap
// just under its limit can meet a major collection.
//   ./scripts/build && node bench/edit_drag.bench.mjs
import { startPageSession } from '../tests/e2e/support/browser.js';
import { loadArrangement, untilDrawn } from '../tests/e2e/support/arrangement.js';

const COLORS = ['#4fb3ff', '#ff8a4f', '#7ddc6f', '#c792ff', '#ffd84f', '#ff5f8a', '#4fe0d0', '#a0a8ff'];
const song = (id, seconds) => ({ id, name: `${id}.wav`, seconds, duration: seconds, bpm: 120, beatmatch: true, firstBeat: 0, levels: [[0, seconds, 0.4]] });

function manyTracks() {
  const clips = [];
  for (let i = 0; i < 500; i++) {
    clips.push({ id: `c${i}`, trackId: `t${i % 40}`, sourceId: `s${i % 8}`, startBeat: Math.floor(i / 40) * 34, offset: 0, length: 8, gain: 1,
      fadeIn: i % 4 ? 0 : 0.5, fadeOut: i % 4 ? 0 : 0.5, gainPts: i % 8 ? undefined : [{ r: 0, v: 1 }, { r: 8, v: 0.6 }] });
  }
  return {
    tracks: Array.from({ length: 40 }, (_, i) => ({ id: `t${i}`, name: `Track ${i + 1}`, color: COLORS[i % 8] })),
    sources: Array.from({ length: 8 }, (_, i) => song(`s${i}`, 240)),
    clips,
    selected: clips.slice(0, 50).map((c) => c.id),
  };
}

// Steps as synthetic window events (the drag follows the window), each followed by the frame's
// drawing, so one step is all the main thread does for one mouse move.
async function measureSteps(page, xs, y, shiftKey = false) {
  return page.evaluate(async ([points, cy, shift]) => {
    const { drawView } = await import('./app/timeline/frame.js');
    const { view } = await import('./app/ui/view.js');
    // Frame intervals with a step on every frame, and with only a redraw on every frame; taken
    // first, before the timed loop leaves the compositor a backlog of drawn frames.
    const frames = (withStep) => new Promise((done) => {
      const seen = [];
      let i = 0;
      const tick = (now) => {
        seen.push(now);
        // The page's own frame loop draws what the step or the redraw request marked dirty.
        if (withStep) window.dispatchEvent(new MouseEvent('mousemove', { clientX: points[points.length - 1 - (i++ % 20)], clientY: cy, shiftKey: shift }));
        else view.dirty = true;
        if (seen.length < 61) requestAnimationFrame(tick);
        else done(seen.slice(1).map((t, k) => t - seen[k]).reduce((a, b) => a + b, 0) / 60);
      };
      requestAnimationFrame(tick);
    });
    // Both surfaces a draw paints: a canvas never read back keeps its drawing queued, and the
    // browser then replays hundreds of queued drawings at once.
    const canvases = ['timeline', 'ruler'].map((id) => document.getElementById(id).getContext('2d'));
    const flush = () => canvases.forEach((ctx) => ctx.getImageData(0, 0, 1, 1));
    const frame = await frames(true);
    const plainFrame = await frames(false);
    const step = [];
    const handler = [];
    const plain = [];
    for (const x of points) {
      const t0 = performance.now();
      window.dispatchEvent(new MouseEvent('mousemove', { clientX: x, clientY: cy, shiftKey: shift }));
      handler.push(performance.now() - t0);
      drawView();
      view.dirty = false;
      const t1 = performance.now();
      // Reading a pixel waits for the drawing to reach the canvas, so neither draw inherits a
      // backlog from the other.
      flush();
      const t2 = performance.now();
      drawView();
      const t3 = performance.now();
      flush();
      step.push(t1 - t0);
      plain.push(t3 - t2);
    }
    const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
    const worstAt = step.indexOf(Math.max(...step));
    return { handler: median(handler), worstHandler: handler[worstAt], maxHandler: Math.max(...handler), step: median(step), plain: median(plain), worst: step[worstAt], worstAt, p99: [...step].sort((a, b) => a - b)[Math.floor(step.length * 0.99)], frame, plainFrame };
  }, [xs, y, shiftKey]);
}

// The page's garbage collections while `run` runs, from a trace of the page's main thread.
async function collections(browser, page, run) {
  await browser.startTracing(page, { categories: ['v8', 'disabled-by-default-v8.gc'] });
  const result = await run();
  const events = JSON.parse((await browser.stopTracing()).toString()).traceEvents;
  const main = new Set(events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
  const onMain = (name) => events.filter((e) => e.name === name && main.has(`${e.pid}:${e.tid}`)).map((e) => (e.dur ?? 0) / 1000);
  const longest = (xs) => Math.max(0, ...xs).toFixed(1);
  const major = onMain('V8.GCFinalizeMC');
  const minor = onMain('V8.GCScavenger');
  return { result, gc: `${major.length} major (longest pause ${longest(major)} ms), ${minor.length} scavenges (longest ${longest(minor)} ms)` };
}

const session = await startPageSession();
try {
  const context = await session.browser.newContext({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 });
  const page = await context.newPage();
  await page.goto(session.url + 'index.html');
  await loadArrangement(page, manyTracks());
  await untilDrawn(page);
  const box = await page.locator('#timeline').boundingBox();
  await page.mouse.move(box.x + 100, box.y + 60);
  await page.mouse.down();
  await page.mouse.move(box.x + 110, box.y + 60, { steps: 2 });
  const moving = Array.from({ length: 300 }, (_, i) => box.x + 110 + ((i * 7) % 600));
  const move = await measureSteps(page, moving, box.y + 60);
  await page.mouse.up();
  console.log(`(b) move 50 of 500 clips: step ${move.step.toFixed(2)} ms (handler ${move.handler.toFixed(2)} ms), plain redraw ${move.plain.toFixed(2)} ms, ratio ${(move.step / move.plain).toFixed(2)}, frame interval ${move.frame.toFixed(1)} ms (redraw only: ${move.plainFrame.toFixed(1)} ms)`);

  await loadArrangement(page, {
    tracks: [{ id: 't0', name: 'Track 1', color: '#4fb3ff' }], sources: [song('s0', 240)],
    clips: [{ id: 'r0', trackId: 't0', sourceId: 's0', startBeat: 0, offset: 0, length: 0.5, gain: 1 }], selected: [],
  });
  await untilDrawn(page);
  // A 1-beat clip is 24 px wide: its right edge at x 24, grabbed with Shift.
  await page.keyboard.down('Shift');
  await page.mouse.move(box.x + 22, box.y + 60);
  await page.mouse.down();
  await page.mouse.move(box.x + 30, box.y + 60, { steps: 2 });
  const growing = Array.from({ length: 1000 }, (_, i) => box.x + 24 * (i + 2) + 12);
  const { result: repeat, gc } = await collections(session.browser, page, () => measureSteps(page, growing, box.y + 60, true));
  const count = await page.evaluate(async () => (await import('./app/arrange/model.js')).state.clips.length);
  await page.mouse.up();
  await page.keyboard.up('Shift');
  console.log(`(c) repeat drag to ${count - 1} repeats: median step ${repeat.step.toFixed(2)} ms, 99th percentile ${repeat.p99.toFixed(2)} ms, worst step ${repeat.worst.toFixed(2)} ms (step ${repeat.worstAt + 1}, its handler ${repeat.worstHandler.toFixed(2)} ms); worst handler alone ${repeat.maxHandler.toFixed(2)} ms; garbage collections during the drag: ${gc}`);
  await context.close();
} finally {
  await session.close();
}
