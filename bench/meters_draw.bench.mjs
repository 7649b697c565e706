// Per-frame cost of the meters and the loudness readout while playing, in headless Chromium at
// device pixel ratio 2: drawMeters with 40 track meters and the master meter (120 × 10 px
// canvases), plus drawLoudness (its two 32768-sample windows), on the 500-clip, 40-track song
// (bench/support/playback-session.js), once per animation frame as the frame loop calls them, over
// 300 frames; median and 95th percentile. Chromium's clock here steps by 0.1 ms.
//   ./scripts/build && node bench/meters_draw.bench.mjs
import { startPageSession } from '../tests/e2e/support/browser.js';
import { buildBenchSession } from './support/playback-session.js';

const session = await startPageSession();
try {
  const context = await session.browser.newContext({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 });
  const page = await context.newPage();
  await page.goto(session.url + 'index.html');
  await page.evaluate(() => import('/app/main.js'));
  await page.evaluate(buildBenchSession, {});
  const figures = await page.evaluate(async () => {
    const { state } = await import('/app/arrange/model.js');
    const { meterCanvases, drawMeters } = await import('/app/audio/meters.js');
    const { drawLoudness } = await import('/app/audio/loudness.js');
    const { startPlay } = await import('/app/audio/transport.js');
    for (const track of state.tracks) {
      const canvas = document.createElement('canvas');
      canvas.style.cssText = 'width:120px;height:10px;display:block';
      document.body.append(canvas);
      meterCanvases.set(track.id, canvas);
    }
    await startPlay();
    await new Promise((r) => setTimeout(r, 500));
    const samples = [];
    for (let i = 0; i < 300; i++) {
      await new Promise((r) => requestAnimationFrame(r));
      const t = performance.now();
      drawMeters();
      drawLoudness();
      samples.push(performance.now() - t);
    }
    samples.sort((a, b) => a - b);
    return { meters: meterCanvases.size, median: samples[150], p95: samples[285], resolution: Math.min(...samples.filter((x) => x > 0)) };
  });
  console.log('| meters | drawMeters + drawLoudness ms per frame (median) | p95 |');
  console.log('|---|---|---|');
  console.log(`| ${figures.meters} | ${figures.median.toFixed(3)} | ${figures.p95.toFixed(3)} |`);
  console.log(`(smallest time step seen: ${figures.resolution.toFixed(3)} ms)`);
} finally {
  await session.close();
}
