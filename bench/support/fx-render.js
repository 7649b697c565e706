// Offline render time of the benchmark song with every track's effects on (vocal preset, DJ
// filter, tone control, echo, 2.5 s reverb) against the same tracks bare. Runs as source text
// beside `buildBenchSession` in Chromium and in the program's web view.
export async function timeFxRender({ seconds, rate }) {
  const { state } = await import('/app/arrange/model.js');
  const { buildMaster } = await import('/app/audio/master-chain.js');
  const { buildTrackNodes } = await import('/app/audio/track-graph.js');
  const { scheduleRange } = await import('/app/audio/scheduler.js');
  const { secToBeat } = await import('/app/arrange/tempo-map.js');
  const FULL = {
    vocal: { preset: 'pop', amount: 1 }, filter: 0.2, eq: { bass: 3, treble: -2 },
    echo: { on: true, time: 0.75, feedback: 0.4, mix: 0.35 }, reverb: { on: true, size: 2.5, mix: 0.3 },
  };
  const render = async () => {
    const ctx = new OfflineAudioContext(2, Math.round(seconds * rate), rate);
    const chain = buildMaster(ctx, ctx.destination);
    scheduleRange(ctx, buildTrackNodes(ctx, chain.input), 0, secToBeat(seconds), 0, []);
    const t = performance.now();
    await ctx.startRendering();
    return (performance.now() - t) / 1000;
  };
  await buildBenchSession({ rate });
  const tracks = state.tracks.length;
  const bare = await render();
  for (const track of state.tracks) track.fx = { ...track.fx, ...structuredClone(FULL) };
  const full = await render();
  return { tracks, seconds, bare, full };
}
