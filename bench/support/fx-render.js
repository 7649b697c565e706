// Offline render time of the benchmark song with every track's effects on (vocal preset, DJ
// filter, tone control, echo, 2.5 s reverb) against the same tracks bare, through the export's
// own road (`renderTracks` with the master chain), once in one offline context and once split
// over as many as the render may use (sharing reverbs where the memory allows), in the same run;
// `noReverb` leaves the reverb off, `splitOnly` the full render in one context out.
// Runs as source text beside `buildBenchSession` in Chromium and in the program's web view.
export async function timeFxRender({ seconds, rate, noReverb, splitOnly }) {
  const { state } = await import('/app/arrange/model.js');
  const { renderTracks, defaultContexts } = await import('/app/export/offline-render.js');
  const { sendingContextLimit } = await import('/app/export/track-groups.js');
  const { secToBeat } = await import('/app/arrange/tempo-map.js');
  const FULL = {
    vocal: { preset: 'pop', amount: 1 }, filter: 0.2, eq: { bass: 3, treble: -2 },
    echo: { on: true, time: 0.75, feedback: 0.4, mix: 0.35 }, reverb: { on: !noReverb, size: 2.5, mix: 0.3 },
  };
  const frames = Math.round(seconds * rate);
  const render = async (contexts) => {
    const t = performance.now();
    await renderTracks(rate, frames, 0, secToBeat(seconds), { master: true, contexts });
    return (performance.now() - t) / 1000;
  };
  const contexts = defaultContexts(frames);
  await buildBenchSession({ rate });
  const tracks = state.tracks.length;
  const bare = { one: await render(1), split: await render(contexts) };
  for (const track of state.tracks) track.fx = { ...track.fx, ...structuredClone(FULL) };
  const full = { one: splitOnly ? null : await render(1), split: await render(contexts) };
  return { tracks, seconds, contexts, cores: navigator.hardwareConcurrency, shared: !noReverb && sendingContextLimit(frames, contexts, 1) > 0, bare, full };
}
