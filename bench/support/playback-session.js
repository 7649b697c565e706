// The benchmarks' arrangement, built inside the page: 40 tracks of 12-13 beat-matched clips of
// 16 beats (every fourth with fades, every eighth with a gain line) over seeded noise sources,
// so that every gap in what is heard is a dropout. Runs in Chromium and in the program's web view
// (passed as source text, so it imports nothing of its own); `fx` is laid over each track's
// default effects.
export async function buildBenchSession({ tracks = 40, clips = 500, rate = null, fx = null, loop = null } = {}) {
  const m = { ...(await import('/app/arrange/model.js')), ...(await import('/app/audio/playback.js')),
    ...(await import('/app/arrange/fx-record.js')), ...(await import('/app/arrange/edit.js')) };
  const ctx = m.audio();
  const sampleRate = rate ?? ctx.sampleRate;
  const SOURCES = 8;
  const SECONDS = 12;
  let seed = 1;
  for (let s = 0; s < SOURCES; s++) {
    const buffer = ctx.createBuffer(2, SECONDS * sampleRate, sampleRate);
    for (let c = 0; c < 2; c++) {
      const data = buffer.getChannelData(c);
      for (let i = 0; i < data.length; i++) {
        seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
        data[i] = 0.05 * ((seed / 2 ** 32) * 2 - 1);
      }
    }
    m.editor.sources.set(`s${s}`, { id: `s${s}`, name: `s${s}.wav`, buffer, duration: SECONDS, bpm: 120, beatmatch: true,
      firstBeat: 0, stretches: new Map(), stretchPending: new Set() });
  }
  const list = [];
  for (let i = 0; i < clips; i++) {
    const shaped = i % 4 === 0 ? { fadeIn: 0.5, fadeOut: 0.5 } : {};
    const gainPts = i % 8 === 0 ? [{ r: 0, v: 1 }, { r: 8, v: 0.6 }] : undefined;
    // back to back on each track, so the whole song sounds without a gap
    list.push({ id: `c${i}`, trackId: `t${i % tracks}`, sourceId: `s${i % SOURCES}`, startBeat: Math.floor(i / tracks) * 16,
      offset: 1, length: 8, gain: 1, pitch: 0, reverse: false, gainPts, ...shaped });
  }
  Object.assign(m.state, { bpm: 120, tempos: [], master: { volume: 1, limiter: true }, clips: list,
    tracks: Array.from({ length: tracks }, (_, i) => ({ id: `t${i}`, name: `T${i}`, color: '#4fb3ff', volume: 1, pan: 0,
      mute: false, solo: false, fx: { ...m.defaultFx(), ...fx } })) });
  if (loop) Object.assign(m.editor.loop, loop);
  m.afterEdit();
  return { sampleRate, clipCount: list.length };
}
