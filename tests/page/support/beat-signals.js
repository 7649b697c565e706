// Test signals made on the fly: click tracks, groove loops, chords and tones (Float32Array).

export function addClick(out, rate, atSeconds, gain = 0.8, toneHz = 1800) {
  const start = Math.round(atSeconds * rate);
  const length = Math.floor(0.02 * rate);
  for (let i = 0; i < length; i++) {
    const at = start + i;
    if (at < 0 || at >= out.length) continue;
    const t = i / rate;
    out[at] += gain * Math.exp(-t / 0.004) * Math.sin(2 * Math.PI * toneHz * t);
  }
}

// Beat times of a tempo curve bpmAt(t), integrated from `firstSeconds`.
export function beatTimes(firstSeconds, seconds, bpmAt) {
  const times = [firstSeconds];
  const dt = 1e-4;
  let phase = 0;
  for (let t = firstSeconds; t < seconds; t += dt) {
    const next = phase + (bpmAt(t) / 60) * dt;
    if (Math.floor(next) > Math.floor(phase))
      times.push(t + (dt * (Math.floor(next) - phase)) / (next - phase));
    phase = next;
  }
  return times;
}

export function clickTrackAt(times, seconds, rate) {
  const out = new Float32Array(Math.floor(seconds * rate));
  for (const t of times) addClick(out, rate, t);
  return out;
}

export const clickTrack = (bpm, offset, seconds, rate) =>
  clickTrackAt(beatTimes(offset, seconds, () => bpm), seconds, rate);

// Kick on beats 1 and 3, noise snare on 2 and 4, noise hats on every eighth.
export function drums(bpm, offset, seconds, rate) {
  const out = new Float32Array(Math.floor(seconds * rate));
  const beat = 60 / bpm;
  let seed = 12345;
  const noise = () => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return ((seed >>> 9) & 0x3fff) / 8192 - 1;
  };
  for (let b = 0; offset + b * beat < seconds; b++) {
    const t0 = offset + b * beat;
    const start = Math.round(t0 * rate);
    for (let i = 0; i < Math.floor(0.15 * rate) && start + i < out.length; i++) {
      const t = i / rate;
      if (b % 2 === 0) {
        const f = 50 + 90 * Math.exp(-t / 0.03);
        out[start + i] += 0.9 * Math.exp(-t / 0.08) * Math.sin(2 * Math.PI * f * t);
      } else {
        out[start + i] += 0.5 * Math.exp(-t / 0.05) * noise();
      }
    }
    for (let half = 0; half < 2; half++) {
      const hat = Math.round((t0 + (half * beat) / 2) * rate);
      for (let i = 0; i < Math.floor(0.03 * rate) && hat + i < out.length; i++)
        out[hat + i] += 0.15 * Math.exp(-i / rate / 0.01) * noise();
    }
  }
  return out;
}

// The drums with a low drone.
export function groove(bpm, offset, seconds, rate) {
  const out = drums(bpm, offset, seconds, rate);
  for (let i = 0; i < out.length; i++) out[i] += 0.1 * Math.sin((2 * Math.PI * 55 * i) / rate);
  return out;
}

const midiHz = (note) => 440 * 2 ** ((note - 69) / 12);

export function chords(progression, chordSeconds, rate) {
  const perChord = Math.floor(chordSeconds * rate);
  const out = new Float32Array(perChord * progression.length);
  progression.forEach((notes, c) => {
    for (const note of notes) {
      const hz = midiHz(note);
      for (let i = 0; i < perChord; i++) {
        const t = i / rate;
        let v = 0;
        for (let h = 1; h <= 3; h++) v += Math.sin(2 * Math.PI * hz * h * t) / h;
        out[c * perChord + i] += 0.1 * v;
      }
    }
  });
  return out;
}

// I–IV–V–I in major, i–iv–V–i in minor, over the tonic an octave below.
export function cadence(root, minor) {
  const third = minor ? 3 : 4;
  const subThird = minor ? 8 : 9;
  const bass = root - 12;
  return [
    [bass, root, root + third, root + 7],
    [bass, root + 5, root + subThird, root + 12],
    [bass, root + 7, root + 11, root + 14],
    [bass, root, root + third, root + 7, root + 12],
  ];
}

// I–IV–V–I in major, i–iv–V–i in minor, as plain triads with each chord's notes in two octaves.
export function triads(root, minor) {
  const third = minor ? 3 : 4;
  return [[0, third, 7], [5, 5 + third, 12], [7, 11, 14], [0, third, 7]]
    .map((shape) => [0, 12].flatMap((octave) => shape.map((step) => root + step + octave)));
}

// Uniform white noise from -gain to gain, one sequence per seed.
export function whiteNoise(seconds, rate, seed, gain) {
  const out = new Float32Array(Math.floor(seconds * rate));
  let state = seed >>> 0;
  for (let i = 0; i < out.length; i++) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    out[i] = gain * (state / 2 ** 31 - 1);
  }
  return out;
}

// Pink noise (3 dB less power an octave up): white noise through a sum of one-pole filters,
// close to its ideal slope across the audible band at 44.1 kHz.
export function pinkNoise(seconds, rate, seed, gain) {
  const out = whiteNoise(seconds, rate, seed, 1);
  const poles = [0.99886, 0.99332, 0.969, 0.8665, 0.55, -0.7616];
  const weights = [0.0555179, 0.0750759, 0.153852, 0.3104856, 0.5329522, -0.016898];
  const state = new Float64Array(6);
  let previous = 0;
  for (let i = 0; i < out.length; i++) {
    const white = out[i];
    let pink = white * 0.5362 + previous * 0.115926;
    for (let p = 0; p < 6; p++) {
      state[p] = poles[p] * state[p] + weights[p] * white;
      pink += state[p];
    }
    previous = white;
    out[i] = gain * pink * 0.2;
  }
  return out;
}

// Brown noise (6 dB less power an octave up): white noise through a leaky integrator.
export function brownNoise(seconds, rate, seed, gain) {
  const out = whiteNoise(seconds, rate, seed, 1);
  let level = 0;
  for (let i = 0; i < out.length; i++) {
    level = 0.998 * level + 0.06 * out[i];
    out[i] = gain * level;
  }
  return out;
}

export function tone(hz, seconds, rate, gain = 0.5) {
  const out = new Float32Array(Math.floor(seconds * rate));
  for (let i = 0; i < out.length; i++) out[i] = gain * Math.sin((2 * Math.PI * hz * i) / rate);
  return out;
}

// Frequency from upward zero crossings over the middle 80 % of the signal.
export function measuredHz(s, rate) {
  const from = Math.floor(s.length / 10), to = s.length - Math.floor(s.length / 10);
  let first = -1, last = -1, crossings = 0;
  for (let i = from; i + 1 < to; i++) {
    if (s[i] < 0 && s[i + 1] >= 0) {
      const at = i + s[i] / (s[i] - s[i + 1]);
      if (first < 0) first = at;
      last = at;
      crossings++;
    }
  }
  return ((crossings - 1) * rate) / (last - first);
}
