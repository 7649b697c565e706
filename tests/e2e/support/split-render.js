// Beats a to b of the page's arrangement as the render in one context with every track built
// into it does them, against `renderTracks` over `contexts`; `tracks` changes tracks (by id) for
// the call only. Answers the largest difference, the split render's peak, both lengths and rates,
// and the channels and lengths of the offline contexts the split render made.
export function compareSplitRender(page, { rate, a, b, master, contexts, tracks }) {
  return page.evaluate(async ({ rate, a, b, master, contexts, tracks }) => {
    const { state } = await import('/app/arrange/model.js');
    const { beatToSec } = await import('/app/arrange/tempo-map.js');
    const { fxTail } = await import('/app/audio/fx-record.js');
    const { buildMaster } = await import('/app/audio/master-chain.js');
    const { buildTrackNodes } = await import('/app/audio/track-graph.js');
    const { scheduleOffline } = await import('/app/audio/offline-schedule.js');
    const { renderTracks } = await import('/app/export/offline-render.js');
    const kept = state.tracks.map((t) => ({ ...t }));
    for (const t of state.tracks) Object.assign(t, tracks?.[t.id]);
    const Native = window.OfflineAudioContext;
    try {
      const frames = Math.ceil((beatToSec(b) - beatToSec(a) + fxTail()) * rate) + 1;
      const ctx = new OfflineAudioContext(2, frames, rate);
      scheduleOffline(ctx, buildTrackNodes(ctx, master ? buildMaster(ctx, ctx.destination).input : ctx.destination), a, b);
      const made = [];
      window.OfflineAudioContext = class extends Native {
        constructor(...args) {
          super(...args);
          made.push({ channels: this.destination.channelCount, length: this.length });
        }
      };
      const [one, split] = await Promise.all([ctx.startRendering(), renderTracks(rate, frames, a, b, { master, contexts })]);
      let diff = 0;
      let peak = 0;
      for (let c = 0; c < 2; c++) {
        const x = one.getChannelData(c);
        const y = split.getChannelData(c);
        for (let i = 0; i < x.length; i++) {
          diff = Math.max(diff, Math.abs(x[i] - y[i]));
          peak = Math.max(peak, Math.abs(y[i]));
        }
      }
      return { diff, peak, frames: [one.length, split.length], rates: [one.sampleRate, split.sampleRate], channels: split.numberOfChannels, made };
    } finally {
      window.OfflineAudioContext = Native;
      state.tracks.forEach((t, i) => Object.assign(t, kept[i]));
    }
  }, { rate, a, b, master, contexts, tracks });
}
