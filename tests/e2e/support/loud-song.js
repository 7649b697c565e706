// A loud song for export tests, set up in the page (Chromium's or the program's web view): plucked
// chords, a kick and noise, stereo, silent for `onsetSeconds`, on one track at 120 BPM that
// plays it from beat 0, with the effects `fx` (the defaults laid under them).
export async function setUpLoudSong({ rate, seconds, onsetSeconds, seed, chord, fx = {} }) {
  const { state, editor } = await import('/app/arrange/model.js');
  const { defaultFx } = await import('/app/arrange/fx-record.js');
  const { afterEdit } = await import('/app/arrange/edit.js');
  const buffer = new AudioBuffer({ numberOfChannels: 2, length: seconds * rate, sampleRate: rate });
  let random = seed;
  for (let c = 0; c < 2; c++) {
    const data = buffer.getChannelData(c);
    let noise = 0;
    for (let i = Math.round(onsetSeconds * rate); i < data.length; i++) {
      const t = i / rate;
      const beat = t % 0.5;
      let v = 0;
      for (const f of chord) v += 0.2 * Math.exp(-3 * beat) * Math.sin(2 * Math.PI * f * (1 + 0.003 * c) * t);
      v += 0.7 * Math.exp(-20 * beat) * Math.sin(2 * Math.PI * (50 + 90 * Math.exp(-30 * beat)) * beat);
      random = (Math.imul(random, 1664525) + 1013904223) >>> 0;
      noise += 0.5 * ((random / 2 ** 32) * 2 - 1 - noise);
      data[i] = v + 0.15 * noise;
    }
  }
  editor.sources.set('song.wav', { id: 'song.wav', name: 'song.wav', path: 'song.wav', folder: null, buffer, duration: seconds, bpm: 120,
    beatmatch: false, firstBeat: 0, analyzed: true, stretches: new Map(), stretchPending: new Set() });
  Object.assign(state, { bpm: 120, beatsPerBar: 4, tempos: [], regions: [], markers: [], master: { volume: 1, limiter: true },
    tracks: [{ id: 't1', name: 'Song', color: '#4fb3ff', height: 104, volume: 1, pan: 0, mute: false, solo: false, fx: { ...defaultFx(), ...fx } }],
    clips: [{ id: 'c1', trackId: 't1', sourceId: 'song.wav', startBeat: 0, offset: 0, length: seconds, gain: 1, pitch: 0, reverse: false }] });
  afterEdit();
}
