// Generated test signals for the page suites: planar Float32Array channels.

export function seededRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export const fromDb = (db) => 10 ** (db / 20);

export function sine(rate, channelCount, frequency, amplitudeDb, seconds) {
  const frames = Math.round(rate * seconds);
  const amplitude = fromDb(amplitudeDb);
  const channel = new Float32Array(frames);
  for (let i = 0; i < frames; i++) channel[i] = amplitude * Math.sin((2 * Math.PI * frequency * i) / rate);
  return Array.from({ length: channelCount }, () => channel.slice());
}

// Song-like material: plucked chords, a kick and filtered noise in sections of different
// loudness, slightly different on every channel.
export function program(rate, channelCount, seconds, seed, levelDb = -12) {
  const frames = Math.round(rate * seconds);
  const random = seededRandom(seed);
  const chords = [[220, 277.18, 329.63], [196, 246.94, 293.66], [174.61, 220, 261.63], [164.81, 207.65, 246.94]];
  const sectionDb = [-14, -4, 0, -9];
  return Array.from({ length: channelCount }, (_, c) => {
    const x = new Float32Array(frames);
    const detune = 1 + 0.002 * c;
    let noise = 0;
    for (let i = 0; i < frames; i++) {
      const t = i / rate;
      const beatTime = t % 0.5;
      const chord = chords[Math.floor(t / 2) % 4];
      const pluck = Math.exp(-3 * beatTime);
      let v = 0;
      for (const f of chord) v += 0.25 * pluck * Math.sin(2 * Math.PI * f * detune * t);
      v += 0.6 * Math.exp(-25 * beatTime) * Math.sin(2 * Math.PI * (50 + 80 * Math.exp(-30 * beatTime)) * beatTime);
      noise += 0.3 * (2 * random() - 1 - noise);
      v += 0.08 * noise;
      x[i] = v * fromDb(levelDb + sectionDb[Math.floor(t / 8) % 4]);
    }
    return x;
  });
}
