// Cost of scheduling playback in headless Chromium: scheduleRange on the live context against the
// bare cost of creating, connecting, starting and stopping as many buffer sources and gains, in one
// run, 40 runs each, the ranges taking turns, 100 ms apart; medians and their ratio.
// The song (bench/support/playback-session.js): 40 tracks of 12–13 beat-matched clips of 16 beats,
// back to back (500 clips, 208 beats), every fourth clip with fades and every eighth with a gain
// line, over eight seeded noise sources. Ranges: the whole song (500 sources) and one loop pass
// (beats 64–96, 80 sources). Each measurement starts on a graph of its own, as every start of
// playback does; the last schedules the same pass again on the graph of the one before, as a loop's
// later passes do (a graph keeps its plans, so those only make nodes).
//   ./scripts/build && node bench/playback_schedule.bench.mjs
import { startPageSession } from '../tests/e2e/support/browser.js';
import { buildBenchSession } from './support/playback-session.js';

const RUNS = 40;

const session = await startPageSession();
try {
  const page = await session.browser.newPage();
  await page.goto(session.url + 'blank.html');
  await page.evaluate(buildBenchSession, { rate: 8000 });
  const figures = await page.evaluate(async (runs) => {
    const { playback, audio } = await import('/app/audio/playback.js');
    const { buildTrackNodes } = await import('/app/audio/track-graph.js');
    const { buildMaster, prepareMaster } = await import('/app/audio/master-chain.js');
    const { scheduleRange } = await import('/app/audio/scheduler.js');
    const { projectEnd } = await import('/app/ui/geometry.js');
    const ctx = audio();
    await ctx.resume();
    await prepareMaster(ctx);
    const chain = buildMaster(ctx, playback.master);
    const buffer = [...(await import('/app/arrange/model.js')).editor.sources.values()][0].buffer;
    let nodes = null;
    // a graph of its own for each measurement, out of the timing and silent
    const newGraph = () => {
      for (const n of nodes?.values() ?? []) n.p.disconnect();
      nodes = buildTrackNodes(ctx, chain.input);
      for (const n of nodes.values()) n.in.disconnect();
    };
    const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
    const ranges = { whole: [0, projectEnd()], pass: [64, 96], again: [64, 96] };
    const results = Object.fromEntries(Object.keys(ranges).map((k) => [k, { ranged: [], bare: [], sources: 0 }]));
    const measureOnce = (k, [a, b], result) => {
      if (k !== 'again') newGraph();
      const when = ctx.currentTime + 1;
      const out = [];
      let t = performance.now();
      scheduleRange(ctx, nodes, a, b, when, out);
      result.ranged.push(performance.now() - t);
      result.sources = out.length;
      for (const n of out) n.stop();
      const made = [];
      t = performance.now();
      for (let i = 0; i < out.length; i++) {
        const src = ctx.createBufferSource();
        src.buffer = buffer;
        const g = ctx.createGain();
        src.connect(g);
        g.connect(chain.input);
        src.start(when + i * 0.001, 0);
        src.stop(when + i * 0.001 + 1);
        made.push(src);
      }
      result.bare.push(performance.now() - t);
      for (const n of made) n.stop();
    };
    // The ranges take turns, with a pause after each so that the audio thread has let go of the
    // stopped nodes before the next measurement.
    for (let run = 0; run < runs; run++) {
      for (const [k, range] of Object.entries(ranges)) {
        measureOnce(k, range, results[k]);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
    const summary = ({ ranged, bare, sources }) => ({ sources, ms: median(ranged), bareMs: median(bare) });
    return Object.fromEntries(Object.entries(results).map(([k, r]) => [k, summary(r)]));
  }, RUNS);
  console.log('| range | sources | scheduleRange ms (median) | bare sources + gains ms (median) | ratio |');
  console.log('|---|---|---|---|---|');
  const rows = [['whole song (208 beats)', figures.whole], ['one loop pass (beats 64-96), first', figures.pass],
    ['the same pass again (a loop\'s later passes)', figures.again]];
  for (const [name, f] of rows) {
    console.log(`| ${name} | ${f.sources} | ${f.ms.toFixed(2)} | ${f.bareMs.toFixed(2)} | ${(f.ms / f.bareMs).toFixed(2)} |`);
  }
} finally {
  await session.close();
}
