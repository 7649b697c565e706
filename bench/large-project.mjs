// The large project of the page benchmarks: 40 tracks (a quarter with a 20-point automation line),
// 500 clips (a fifth with gain points), 20 tempo changes, 30 markers and 5,000 library files (one
// in 20 with a 64-anchor beat map).
import { editor, state } from '../page/app/arrange/model.js';

export function loadLargeProject() {
  editor.sources.clear();
  state.tracks = Array.from({ length: 40 }, (_, i) => ({
    id: 't' + i, name: 'Track ' + (i + 1), color: '#4fb3ff', volume: 1, pan: 0, mute: false, solo: false,
    fx: { eq: { low: 0, mid: 0, high: 0 }, comp: { on: false }, reverb: 0.1, delay: 0 },
    env: i % 4 ? undefined : { volume: Array.from({ length: 20 }, (_, k) => ({ beat: k * 4, v: 0.8 })) },
  }));
  state.clips = Array.from({ length: 500 }, (_, i) => ({
    id: 'c' + (100 + i), trackId: 't' + (i % 40), sourceId: `Music/Artist ${i % 97}/Song number ${i}.mp3`,
    startBeat: (i % 13) * 16, offset: 1.5, length: 180 + (i % 60), gain: 1, fadeIn: 1, fadeOut: 2,
    fadeInCurve: 'smooth', gainPts: i % 5 ? undefined : [{ r: 0, v: 1 }, { r: 8, v: 0.5 }, { r: 16, v: 1 }],
  }));
  state.tempos = Array.from({ length: 20 }, (_, i) => ({ id: 'tm' + i, beat: (i + 1) * 32, bpm: 120 + i, ramp: i % 2 === 0 }));
  state.markers = Array.from({ length: 30 }, (_, i) => ({ id: 'm' + i, beat: i * 16, name: 'Marker ' + i }));
  for (let i = 0; i < 5000; i++) {
    const id = `Music/Artist ${i % 97}/Song number ${i}.mp3`;
    const beatMap = i % 20 ? null : Array.from({ length: 64 }, (_, k) => ({ t: 0.2 + k * 0.49, beat: k }));
    editor.sources.set(id, { id, name: `Song number ${i}`, bpm: 120 + (i % 40), beatmatch: true, firstBeat: 0.2, beatMap });
  }
}
