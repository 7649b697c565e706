// Offline renders of an arrangement through the page's own graph builders, for measuring what
// playback and export produce. Sources are generated in the page: constant levels ("dc"),
// a rise from 0 to 1 over the file ("ramp"), sines, and short sine bursts.

// `fixture`: { bpm, tempos, tracks, clips, sources: [{ id, seconds, fill, level, hz, burst, bpm,
// beatmatch, copy }], master, stretchMode, metronomeOn }; `range`: { a, b, when, seconds, rate,
// offline } (offline: scheduled as export does, clip nodes made as the render reaches them).
export function renderArrangement(page, fixture, range) {
  return page.evaluate(async ({ fx, r }) => {
    const { state, editor } = await import('/app/arrange/model.js');
    const { buildMaster, prepareMaster } = await import('/app/audio/master-chain.js');
    const { buildTrackNodes } = await import('/app/audio/track-graph.js');
    const { scheduleRange } = await import('/app/audio/scheduler.js');
    const { scheduleOffline } = await import('/app/audio/offline-schedule.js');
    const { clipCuts, clipPieceAt, pieceJob } = await import('/app/library/stretch-plan.js');
    const { defaultFx } = await import('/app/arrange/fx-record.js');
    const rate = r.rate ?? 16000;
    const ctx = new OfflineAudioContext(2, Math.round(r.seconds * rate), rate);
    const fill = (src, i, n) => {
      const t = i / rate;
      switch (src.fill) {
        case 'ramp': return i / n;
        case 'sine': return src.level * Math.sin(2 * Math.PI * src.hz * t);
        case 'burst': return t < src.burst ? src.level * Math.sin(2 * Math.PI * src.hz * t) : 0;
        default: return src.level;
      }
    };
    const makeBuffer = (src, level = src.level) => {
      const n = Math.round(src.seconds * rate);
      const buffer = ctx.createBuffer(2, n, rate);
      for (let c = 0; c < 2; c++) {
        const data = buffer.getChannelData(c);
        for (let i = 0; i < n; i++) data[i] = fill({ ...src, level }, i, n);
      }
      return buffer;
    };
    const tracks = fx.tracks.map((t) => ({ ...t, fx: { ...defaultFx(), ...t.fx } }));
    Object.assign(state, { bpm: fx.bpm ?? 120, beatsPerBar: 4, tempos: fx.tempos ?? [], tracks, clips: fx.clips,
      master: fx.master ?? { volume: 1, limiter: false } });
    editor.stretchMode = fx.stretchMode ?? 'pitch';
    editor.metronomeOn = !!fx.metronomeOn;
    editor.sources.clear();
    for (const src of fx.sources) {
      const buffer = makeBuffer(src);
      editor.sources.set(src.id, { id: src.id, name: src.id, buffer, duration: buffer.duration, bpm: src.bpm ?? 120,
        beatmatch: !!src.beatmatch, firstBeat: 0, stretches: new Map(), stretchPending: new Set() });
    }
    // A stretched copy at another level, for the pieces that should read from it.
    for (const clip of fx.clips) {
      const src = fx.sources.find((s) => s.id === clip.sourceId);
      if (src.copy == null) continue;
      const record = editor.sources.get(src.id);
      const cuts = clipCuts(clip);
      for (let i = 0; i + 1 < cuts.length; i++) {
        const job = pieceJob(record, clip, clipPieceAt(clip, (cuts[i] + cuts[i + 1]) / 2, cuts));
        if (job) record.stretches.set(job.key, { buffer: makeBuffer(src, src.copy), start: job.start });
      }
    }
    await prepareMaster(ctx);
    const chain = buildMaster(ctx, ctx.destination);
    const nodes = buildTrackNodes(ctx, chain.input);
    const out = [];
    if (r.offline) scheduleOffline(ctx, nodes, r.a, r.b);
    else scheduleRange(ctx, nodes, r.a, r.b, r.when ?? 0, out);
    const rendered = await ctx.startRendering();
    return {
      left: Array.from(rendered.getChannelData(0)),
      right: Array.from(rendered.getChannelData(1)),
      rate,
      sources: out.length,
      kinds: out.map((n) => n.constructor.name),
      playbackRates: out.map((n) => Math.round(n.playbackRate?.value * 1e6) / 1e6),
      stages: [...nodes.values()].map((n) => ['hp', 'lp', 'bass', 'treble', 'g', 'autoG'].filter((k) => n[k])),
      meters: [chain.meter, chain.lufs, ...[...nodes.values()].map((n) => n.meter)].filter((m) => m !== null).length,
    };
  }, { fx: fixture, r: range });
}

// One track at unity with no effects, and one clip on it.
export const plainTrack = (fields = {}) => ({ id: 't1', name: 'T1', volume: 1, pan: 0, mute: false, solo: false, ...fields });
export const plainClip = (fields = {}) =>
  ({ id: 'c1', trackId: 't1', sourceId: 's1', startBeat: 0, offset: 0, length: 2, gain: 1, pitch: 0, reverse: false, ...fields });

export const at = (render, seconds, channel = 'left') => render[channel][Math.round(seconds * render.rate)];
export const peakOf = (samples, from = 0, to = samples.length) => {
  let peak = 0;
  for (let i = from; i < to; i++) peak = Math.max(peak, Math.abs(samples[i]));
  return peak;
};
export const rmsOf = (samples, from, to) => {
  let sum = 0;
  for (let i = from; i < to; i++) sum += samples[i] * samples[i];
  return Math.sqrt(sum / Math.max(1, to - from));
};
// The largest jump between neighbouring samples: a click shows as a jump.
export const largestStep = (samples, from = 1, to = samples.length) => {
  let step = 0;
  for (let i = Math.max(1, from); i < to; i++) step = Math.max(step, Math.abs(samples[i] - samples[i - 1]));
  return step;
};
