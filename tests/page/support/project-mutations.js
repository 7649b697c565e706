// A saved project and a seeded mutator of it: numbers made huge, tiny, negative or of another
// kind, entries repeated (and so their ids), keys removed, "__proto__" and other strange keys
// added, clips sent to tracks that do not exist. The same seed gives the same files, so that a
// failing case can be replayed by its number.

export function savedProject() {
  const point = (beat, v) => ({ beat, v });
  const track = (id, fields) => ({ id, name: id, color: '#4fb3ff', height: 104, volume: 1, pan: 0, mute: false, solo: false,
    fx: { eq: { bass: 2, treble: -1 }, filter: 0, echo: { on: true, time: 0.75, feedback: 0.4, mix: 0.35 },
      reverb: { on: true, size: 2.5, mix: 0.3 }, vocal: { preset: 'off', amount: 1 } }, ...fields });
  const clip = (id, trackId, sourceId, startBeat, fields = {}) =>
    ({ id, trackId, sourceId, startBeat, offset: 0, length: 2, gain: 1, ...fields });
  return {
    app: 'Corvessa', version: 1, savedAt: '2026-01-01T00:00:00.000Z', copyMedia: false,
    project: {
      bpm: 120, beatsPerBar: 4,
      tracks: [
        track('t1', { env: { volume: [point(0, 0.5), point(4, 1.5)], filter: [point(0, -0.5), point(6, 0.4)] }, envShow: 'volume' }),
        track('t2', { pan: -0.3, env: { bass: [point(1, 12)], echo: [point(0, 0.2), point(3, 0.9)] } }),
      ],
      clips: [
        clip('c3', 't1', 'a.wav', 0, { gainPts: [{ r: 0, v: 1 }, { r: 1, v: 2 }], fadeIn: 0.5, fadeOut: 0.25 }),
        clip('c4', 't2', 'b.wav', 1, { panPts: [{ r: 0, v: -1 }, { r: 2, v: 1 }], pitch: 2 }),
        clip('c5', 't2', 'a.wav', 4, { gain: 2, reverse: true }),
      ],
      tempos: [{ id: 'tm6', beat: 4, bpm: 140, ramp: true }],
      markers: [{ id: 'm7', beat: 2, name: 'Drop' }],
      regions: [{ id: 'region8', beat: 1, endBeat: 3, name: 'Region 1' }],
      master: { volume: 1, limiter: true },
    },
    view: { pxPerBeat: 24, scrollX: 0, scrollY: 0, playhead: 1, loop: { on: true, start: 0, end: 8 },
      timeSelection: { anchor: null, start: 0, end: 0 }, snapMode: 'beat', stretchMode: 'pitch', metronomeOn: true, metronomeVol: 0.6 },
    sources: ['a.wav', 'b.wav'].map((name) => ({
      id: name, name, path: name, folder: null, size: 0, lastModified: 0, serverPath: null, bpm: 120, detectedBpm: 120,
      firstBeat: 0, detectedFirstBeat: 0, markA: null, beatmatch: false, duration: 4, beatMap: null, key: null, stemOf: null,
      loopKind: null, absPath: null, projPath: null,
    })),
  };
}

// A small seeded generator, so that a failing case can be replayed.
export function random(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13; s ^= s >>> 17; s ^= s << 5;
    return (s >>> 0) / 4294967296;
  };
}

const STRANGE_NUMBERS = [1e6, -1e6, 1e9, 1e15, 9e15, 1e300, -1e300, 1e-300, -1e-300, -5, -1, 0, 1.5, 3000, 0.5];
const STRANGE_VALUES = ['12', '', null, true, {}, [], [1, 2], { beat: 1 }];
const STRANGE_KEYS = ['__proto__', 'constructor', 'prototype', 'toString', 'hasOwnProperty', 'length', 'filter'];

// Every place of the document: [parent, key] for each value below the root.
function places(root) {
  const found = [];
  const walk = (value) => {
    if (value === null || typeof value !== 'object') return;
    for (const key of Object.keys(value)) {
      found.push([value, key]);
      walk(value[key]);
    }
  };
  walk(root);
  return found;
}

const pick = (next, list) => list[Math.floor(next() * list.length)];

// Set as a file would hold it: a "__proto__" key too is the record's own.
const put = (parent, key, value) =>
  Object.defineProperty(parent, key, { value, enumerable: true, writable: true, configurable: true });

const MUTATIONS = [
  (next, [parent, key]) => put(parent, key, pick(next, STRANGE_NUMBERS)),
  (next, [parent, key]) => put(parent, key, pick(next, STRANGE_NUMBERS) * (typeof parent[key] === 'number' ? parent[key] || 1 : 1)),
  (next, [parent, key]) => put(parent, key, pick(next, STRANGE_VALUES)),
  (next, [parent, key]) => delete parent[key],
  // a repeated entry brings its id along
  (next, [parent, key]) => (Array.isArray(parent) ? parent.push(structuredClone(parent[key])) : put(parent, key, structuredClone(parent[key]))),
  (next, [parent]) => Array.isArray(parent) || put(parent, pick(next, STRANGE_KEYS), pick(next, [[{ beat: 0, v: 9 }], { volume: 1e6 }, 7, 'x'])),
  (next, [parent]) => 'trackId' in parent && put(parent, 'trackId', pick(next, ['t9', 't2', null, '__proto__'])),
];

// `count` mutated copies of the saved project as file texts, each changed in one to four places.
export function mutatedProjects(seed, count) {
  const next = random(seed);
  const out = [];
  for (let i = 0; i < count; i++) {
    const document = savedProject();
    for (let changes = 1 + Math.floor(next() * 4); changes > 0; changes--) {
      const all = places(document);
      if (!all.length) break;
      pick(next, MUTATIONS)(next, pick(next, all));
    }
    out.push(JSON.stringify(document));
  }
  return out;
}
