// The project of the project-file benchmarks: 500 clips on 40 tracks (a quarter with a 20-point
// automation line, a fifth of the clips with gain points), 20 tempo changes, 30 markers and 200
// used songs, a tenth of them with 400-beat maps. Built into the given model records; each song's
// saved path and size come from `songPath(i)` and `songSize(i)`.
const SONGS = 200;

export function buildSongProject(state, editor, {
  songPath = (i) => `/home/me/Music/Artist ${i % 97}/Song number ${i}.mp3`,
  songSize = (i) => 5e6 + i,
} = {}) {
  state.tracks = Array.from({ length: 40 }, (_, i) => ({
    id: 't' + i, name: 'Track ' + (i + 1), color: '#4fb3ff', height: 104, volume: 1, pan: 0, mute: false, solo: false,
    fx: { eq: { low: 0, mid: 0, high: 0 }, comp: { on: false }, reverb: 0.1, delay: 0 },
    env: i % 4 ? undefined : { volume: Array.from({ length: 20 }, (_, k) => ({ beat: k * 4, v: 0.8 })) },
  }));
  state.clips = Array.from({ length: 500 }, (_, i) => ({
    id: 'c' + (100 + i), trackId: 't' + (i % 40), sourceId: `Music/Artist ${(i % SONGS) % 97}/Song number ${i % SONGS}.mp3`,
    startBeat: (i % 13) * 16, offset: 1.5, length: 180 + (i % 60), gain: 1, fadeIn: 1, fadeOut: 2, fadeInCurve: 'smooth',
    gainPts: i % 5 ? undefined : [{ r: 0, v: 1 }, { r: 8, v: 0.5 }, { r: 16, v: 1 }],
  }));
  state.tempos = Array.from({ length: 20 }, (_, i) => ({ id: 'tm' + i, beat: (i + 1) * 32, bpm: 120 + i, ramp: i % 2 === 0 }));
  state.markers = Array.from({ length: 30 }, (_, i) => ({ id: 'm' + i, beat: i * 16, name: 'Marker ' + i }));
  for (let i = 0; i < SONGS; i++) {
    const id = `Music/Artist ${i % 97}/Song number ${i}.mp3`;
    const beatMap = i % 10 ? null : Array.from({ length: 400 }, (_, k) => ({ t: 0.2 + k * 0.49, beat: k }));
    editor.sources.set(id, { id, name: `Song number ${i}.mp3`, path: `Artist ${i % 97}/Song number ${i}.mp3`, folder: 'Music',
      size: songSize(i), lastModified: 1.7e12, bpm: 120 + (i % 40), detectedBpm: 120 + (i % 40), firstBeat: 0.2, detectedFirstBeat: 0.2,
      beatmatch: true, duration: 200 + i, beatMap, key: { tonic: i % 12, mode: 'major' }, absPath: songPath(i) });
  }
}
