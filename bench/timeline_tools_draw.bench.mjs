// Drawing in headless Chromium at 1440 × 900, device pixel ratio 2, median and 95th percentile of
// 200 draws (Chromium's timer has 0.1 ms steps).
// (b) one Beatmapper draw of a two-hour file with the whole file in view (mono at 8 kHz, which
// keeps the buffer at 230 MB; the per-column cap of about 400 samples makes the rate irrelevant to
// the time), with a steady map and with a drifting one of an anchor per bar (3,600 anchors), the
// view kept (as while playing or hovering) or moved by a millisecond before each draw, and the
// drifting map with one anchor moved before each draw (as while dragging a bar line). A moved view
// scans the zoomed wave anew, which is bound by memory traffic and scatters with the machine's
// load.
// (c) one timeline draw of 8 tracks showing 2,000-point automation lines (a point every half beat),
// against the same arrangement with the lines hidden: at 24 px a beat in the middle of the song,
// and with the whole song (all 1,000 beats, every point) on screen.
//   ./scripts/build && node bench/timeline_tools_draw.bench.mjs
import { startPageSession } from '../tests/e2e/support/browser.js';
import { loadArrangement } from '../tests/e2e/support/arrangement.js';

const DRAWS = 200;

async function timed(page, setup) {
  return page.evaluate(async ([count, setupSource]) => {
    const draw = await new Function(`return (${setupSource})()`)();
    const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
    const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];
    for (let i = 0; i < 20; i++) draw();
    const times = [];
    for (let i = 0; i < count; i++) {
      const t0 = performance.now();
      draw();
      times.push(performance.now() - t0);
    }
    return { median: median(times), p95: p95(times) };
  }, [DRAWS, setup.toString()]);
}

const session = await startPageSession();
const rows = [];
try {
  const context = await session.browser.newContext({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 });
  const page = await context.newPage();
  await page.goto(session.url + 'index.html');
  await loadArrangement(page, { tracks: [], clips: [], sources: [] });

  const cases = [[false, false, false], [true, false, false], [true, true, false], [false, false, true], [true, false, true]];
  for (const [drifting, edited, moving] of cases) {
    const result = await timed(page, `async () => {
      const { commands } = await import('./app/commands.js');
      const { bm } = await import('./app/beatmapper/beatmap.js');
      const { bmDraw } = await import('./app/beatmapper/draw.js');
      const rate = 8000;
      const seconds = 7200;
      if (!window.__longBuffer) {
        const buffer = new AudioBuffer({ numberOfChannels: 1, length: rate * seconds, sampleRate: rate });
        const data = buffer.getChannelData(0);
        for (let i = 0; i < data.length; i++) data[i] = Math.sin(i * 0.37) * (0.2 + 0.6 * ((i >> 12) & 1));
        window.__longBuffer = buffer;
      }
      const peaks = new Float32Array(seconds * 200).fill(0.5);
      const src = { id: 'long', name: 'long.wav', bpm: 120, firstBeat: 0.5, beatmatch: true, duration: seconds, buffer: window.__longBuffer, peaks };
      await commands.beatmapper(src);
      if (${drifting}) bm.anchors = Array.from({ length: 3600 }, (_, bar) => ({ beat: 4 * bar, t: 0.5 + 2 * bar + 0.02 * Math.sin(bar / 30) }));
      Object.assign(bm.view, { start: 0, span: seconds });
      // Moving: the view shifts by a millisecond before each draw, so the wave is scanned anew.
      if (${moving}) return () => { bm.view.start = bm.view.start ? 0 : 0.001; bmDraw(); };
      // Edited: an anchor in the middle moves by 10 ms, in place, so the map is worked out anew.
      const middle = bm.anchors[bm.anchors.length >> 1];
      let sign = 1;
      return ${edited} ? () => { middle.t += (sign = -sign) * 0.01; bmDraw(); } : bmDraw;
    }`);
    const map = drifting ? 'drifting map of 3,600 anchors' : 'steady map';
    const change = moving ? ', the view moved before each draw' : edited ? ', an anchor moved before each draw' : '';
    rows.push({ name: `(b) Beatmapper, two hours in view, ${map}${change}`, ...result });
  }
  await page.evaluate(async () => (await import('./app/beatmapper/dialog.js')).closeBeatmapper());

  for (const [shown, fit] of [[false, false], [true, false], [false, true], [true, true]]) {
    const result = await timed(page, `async () => {
      const { state } = await import('./app/arrange/model.js');
      const { afterEdit } = await import('./app/arrange/edit.js');
      const { drawView } = await import('./app/timeline/frame.js');
      const { fitWholeSong } = await import('./app/timeline/scroll-zoom.js');
      const { view } = await import('./app/ui/view.js');
      const params = ['volume', 'pan', 'filter', 'bass', 'treble', 'echo', 'reverb', 'volume'];
      state.tracks = params.map((param, i) => ({
        id: 't' + i, name: 't' + i, color: '#4fb3ff', height: 96, volume: 1, pan: 0, envShow: ${shown} ? param : null,
        env: { [param]: Array.from({ length: 2000 }, (_, k) => ({ beat: k * 0.5, v: 0.2 + 0.6 * ((k * 37) % 11) / 10 })) },
      }));
      state.clips = [];
      afterEdit();
      if (${fit}) fitWholeSong();
      else Object.assign(view, { pxPerBeat: 24, scrollX: 24 * 400 });
      return drawView;
    }`);
    const where = fit ? 'all 1,000 beats on screen' : 'at 24 px a beat, mid-song';
    rows.push({ name: `(c) timeline, 8 tracks, ${where}, ${shown ? '2,000-point automation lines shown' : 'lines hidden'}`, ...result });
  }
  await context.close();
} finally {
  await session.close();
}
console.log('| draw | ms (median) | ms (p95) |');
console.log('|---|---|---|');
for (const r of rows) console.log(`| ${r.name} | ${r.median.toFixed(2)} | ${r.p95.toFixed(2)} |`);
