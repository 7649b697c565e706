// Offline render time of the benchmark song with every track's effects on (vocal preset, DJ
// filter, tone control, echo, 2.5 s reverb) against the same tracks bare, through the export's
// own road (`buildTrackNodes`, `scheduleOffline`). The floor: the nodes those effects need, made
// directly, each track fed by one looping source instead of its clips. Runs as source text beside
// `buildBenchSession` in Chromium and in the program's web view.
export async function timeFxRender({ seconds, rate }) {
  const { state, editor } = await import('/app/arrange/model.js');
  const { buildMaster } = await import('/app/audio/master-chain.js');
  const { buildTrackNodes } = await import('/app/audio/track-graph.js');
  const { scheduleOffline } = await import('/app/audio/offline-schedule.js');
  const { impulse } = await import('/app/audio/impulse.js');
  const { secToBeat } = await import('/app/arrange/tempo-map.js');
  const FULL = {
    vocal: { preset: 'pop', amount: 1 }, filter: 0.2, eq: { bass: 3, treble: -2 },
    echo: { on: true, time: 0.75, feedback: 0.4, mix: 0.35 }, reverb: { on: true, size: 2.5, mix: 0.3 },
  };
  const timed = async (ctx) => {
    const t = performance.now();
    await ctx.startRendering();
    return (performance.now() - t) / 1000;
  };
  const render = () => {
    const ctx = new OfflineAudioContext(2, Math.round(seconds * rate), rate);
    const chain = buildMaster(ctx, ctx.destination);
    scheduleOffline(ctx, buildTrackNodes(ctx, chain.input), 0, secToBeat(seconds));
    return timed(ctx);
  };
  const node = (ctx, make, fields) => Object.assign(make.call(ctx), fields);
  const filter = (ctx, type, frequency, gain = 0, Q = 1) => {
    const f = ctx.createBiquadFilter();
    f.type = type;
    f.frequency.value = frequency;
    f.gain.value = gain;
    f.Q.value = Q;
    return f;
  };
  const plainFull = () => {
    const ctx = new OfflineAudioContext(2, Math.round(seconds * rate), rate);
    const master = buildMaster(ctx, ctx.destination).input;
    const noise = editor.sources.values().next().value.buffer;
    const curve = new Float32Array(2048).map((_, i) => Math.tanh((2 * i) / 2047 - 1));
    for (let t = 0; t < state.tracks.length; t++) {
      const src = node(ctx, ctx.createBufferSource, { buffer: noise, loop: true });
      const comp = ctx.createDynamicsCompressor();
      const shaper = node(ctx, ctx.createWaveShaper, { curve, oversample: '2x' });
      const line = [src, ctx.createGain(), filter(ctx, 'highpass', 100), filter(ctx, 'peaking', 300, -2.5), filter(ctx, 'peaking', 3000, 3),
        filter(ctx, 'highshelf', 10000, 4), comp, ctx.createGain(), shaper, filter(ctx, 'highpass', 74), filter(ctx, 'lowshelf', 150, 3),
        filter(ctx, 'highshelf', 5000, -2)];
      for (let i = 0; i + 1 < line.length; i++) line[i].connect(line[i + 1]);
      const tap = line.at(-1);
      const fader = ctx.createGain();
      const pan = ctx.createStereoPanner();
      tap.connect(fader).connect(pan).connect(master);
      const delay = ctx.createDelay(10);
      delay.delayTime.value = 0.375;
      const tone = filter(ctx, 'lowpass', 3800);
      const fb = ctx.createGain();
      fb.gain.value = 0.4;
      tap.connect(delay).connect(tone).connect(fb).connect(delay);
      tone.connect(ctx.createGain()).connect(fader);
      const conv = node(ctx, ctx.createConvolver, { buffer: impulse(ctx, 2.5) });
      tap.connect(conv).connect(ctx.createGain()).connect(fader);
      src.start(0);
    }
    return timed(ctx);
  };
  await buildBenchSession({ rate });
  const tracks = state.tracks.length;
  const bare = await render();
  for (const track of state.tracks) track.fx = { ...track.fx, ...structuredClone(FULL) };
  const full = await render();
  const floor = await plainFull();
  return { tracks, seconds, bare, full, floor };
}
