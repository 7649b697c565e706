// Page code for a probe: the AudioBuffer `buffer` as one clip from beat 0 on the only track, at
// 120 BPM with the limiter off, put in place through the edit protocol. `m` must hold the page's
// model, fx-record and edit modules.
export const oneClipArrangement = (name, seconds) => `
  m.editor.sources.set('${name}', { id: '${name}', name: '${name}.wav', buffer, duration: buffer.duration, bpm: 120, beatmatch: false,
    firstBeat: 0, stretches: new Map(), stretchPending: new Set() });
  Object.assign(m.state, { bpm: 120, tempos: [], master: { volume: 1, limiter: false },
    tracks: [{ id: 't1', name: '${name}', color: '#4fb3ff', volume: 1, pan: 0, mute: false, solo: false, fx: m.defaultFx() }],
    clips: [{ id: 'c1', trackId: 't1', sourceId: '${name}', startBeat: 0, offset: 0, length: ${seconds}, gain: 1, pitch: 0, reverse: false }] });
  m.afterEdit();`;
