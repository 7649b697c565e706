// The DSP module through its WebAssembly build: the same checks the native suite makes.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { DSP, wasm } from '../../../page/dsp.js';
import * as sig from '../support/beat-signals.js';

const near = (actual, expected, tolerance, message) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${message}: ${actual} vs ${expected}`);

describe('analyzeTempo', () => {
  const cases = [
    ['clicks 120', sig.clickTrack, 120, 0, 44100, 120],
    ['clicks 128 with offset', sig.clickTrack, 128, 0.13, 44100, 128],
    ['clicks 90 at 48 kHz', sig.clickTrack, 90, 0.4, 48000, 90],
    ['clicks 123.45', sig.clickTrack, 123.45, 0.21, 44100, 123.45],
    ['clicks 160 kept', sig.clickTrack, 160, 0.1, 44100, 160],
    ['clicks 180 halved', sig.clickTrack, 180, 0.3, 44100, 90],
    ['groove 95', sig.groove, 95, 0.25, 44100, 95],
    ['groove 111.5', sig.groove, 111.5, 0.1, 44100, 111.5],
  ];
  for (const [name, make, bpm, offset, rate, expected] of cases) {
    test(name, () => {
      const result = DSP.analyzeTempo([make(bpm, offset, 30, rate)], rate);
      near(result.bpm, expected, 0.02, 'bpm');
      assert.ok(result.firstBeat < 60 / result.bpm);
      const beat = 60 / bpm;
      const miss = result.firstBeat - offset - Math.round((result.firstBeat - offset) / beat) * beat;
      near(miss, 0, 0.011, 'first beat');
    });
  }

  test('shorter than 4 s of frames gives none; silence gives the first candidates', () => {
    assert.equal(DSP.analyzeTempo([new Float32Array(799 * 221 - 1)], 44100), null);
    assert.equal(DSP.analyzeTempo([], 44100), null);
    assert.deepEqual(DSP.analyzeTempo([new Float32Array(5 * 44100)], 44100),
      { bpm: 58.8, firstBeat: 0 });
  });
});

describe('followBeats', () => {
  const rate = 44100;
  const curves = {
    'ramp 120 to 126': (t) => (t < 10 ? 120 : t > 50 ? 126 : 120 + (6 * (t - 10)) / 40),
    'drift ±3 %': (t) => 120 * (1 + 0.03 * Math.sin((2 * Math.PI * t) / 20)),
  };
  for (const [name, bpmAt] of Object.entries(curves)) {
    test(`${name}: every beat within 15 ms`, () => {
      const played = sig.beatTimes(0.3, 59.9, bpmAt);
      const audio = sig.clickTrackAt(played, 60, rate);
      const at = Math.floor(played.length / 2);
      const path = DSP.followBeats([audio, audio], rate, played[at], played[at + 1] - played[at]);
      assert.equal(path.first, -at);
      assert.equal(path.times.length, played.length);
      path.times.forEach((t, i) => near(t, played[at + path.first + i], 0.015, `beat ${i}`));
    });
  }

  test('a beat length that is zero, negative or not finite returns the known beat at once', () => {
    const audio = sig.clickTrack(120, 0, 5, rate);
    for (const period of [0, -0.5, NaN, Infinity, -Infinity])
      assert.deepEqual(DSP.followBeats([audio], rate, 2, period), { times: [2], first: 0 });
  });

  test('a start 0.01 s into the file walks no beat backwards', () => {
    const path = DSP.followBeats([sig.clickTrack(120, 0.01, 5, rate)], rate, 0.01, 0.5);
    assert.equal(path.first, 0);
    assert.equal(path.times[0], 0.01);
  });
});

describe('detectKey', () => {
  // The triads have no bass note under them: a chroma that let a pitch class weigh by its number
  // of FFT bins read F major as C major and F# major as C# major, the key a fifth up.
  for (let pc = 0; pc < 12; pc++) {
    for (const mode of ['major', 'minor']) {
      test(`pitch class ${pc} ${mode}: a cadence and a triad progression`, () => {
        for (const progression of [sig.cadence, sig.triads]) {
          const audio = sig.chords(progression(48 + pc, mode === 'minor'), 1.5, 44100);
          assert.deepEqual(DSP.detectKey([audio], 44100), { pc, mode }, progression.name);
        }
      });
    }
  }

  // A key and its relative major or minor share the Camelot number.
  const camelot = ({ pc, mode }) => (mode === 'minor' ? [5, 12, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10]
    : [8, 3, 10, 5, 12, 7, 2, 9, 4, 11, 6, 1])[pc];

  test('a progression over drums and noise is read moved by each of its 12 transpositions', () => {
    for (let semitones = 0; semitones < 12; semitones++) {
      const r = 57 + semitones;
      const bar = [[r, r + 3, r + 7, r - 12], [r + 5, r + 8, r + 12, r - 12],
        [r, r + 3, r + 7, r - 12], [r + 7, r + 10, r + 14, r - 12]];
      const audio = sig.chords([...bar, ...bar], 1.5, 44100);
      const seconds = audio.length / 44100;
      const drums = sig.drums(124, 0.05, seconds, 44100);
      const noise = sig.whiteNoise(seconds, 44100, 7 + semitones, 0.1);
      for (let i = 0; i < audio.length; i++) audio[i] += 0.7 * drums[i] + noise[i];
      const key = DSP.detectKey([audio], 44100);
      assert.equal(camelot(key), camelot({ pc: (9 + semitones) % 12, mode: 'minor' }),
        `A minor moved by ${semitones} read as ${key.pc} ${key.mode}`);
    }
  });

  // Every pitch class gathers the same semitone bands, each weighed against the bands around it:
  // the higher classes of each octave own more FFT bins, so a sum over the bins would let noise
  // favour them and a mean would let a tone count less there.
  for (const noise of [sig.whiteNoise, sig.pinkNoise, sig.brownNoise]) {
    test(`${noise.name} spreads over the keys`, () => {
      const seedsPerKey = new Map();
      for (let seed = 1; seed <= 16; seed++) {
        const { pc, mode } = DSP.detectKey([noise(12, 44100, seed, 0.3)], 44100);
        seedsPerKey.set(`${pc} ${mode}`, (seedsPerKey.get(`${pc} ${mode}`) ?? 0) + 1);
      }
      assert.ok(seedsPerKey.size >= 8, `${seedsPerKey.size} keys`);
      assert.ok(Math.max(...seedsPerKey.values()) <= 4, JSON.stringify([...seedsPerKey]));
    });
  }

  test('silence and less than one frame have no key', () => {
    assert.equal(DSP.detectKey([new Float32Array(10 * 44100)], 44100), null);
    const short = sig.chords([[60, 64, 67]], 1, 44100).slice(0, 4 * 8192 - 1);
    assert.equal(DSP.detectKey([short], 44100), null);
  });
});

describe('mixMono', () => {
  test('averages the channels sample by sample', () => {
    const mono = DSP.mixMono([Float32Array.of(1, 0.5, -1), Float32Array.of(0, 0.5, 0)]);
    assert.deepEqual(Array.from(mono), [0.5, 0.5, -0.5]);
  });
});

describe('wsolaStretch', () => {
  test('output length is floor(length / rate) in every channel', () => {
    for (const [length, rate, expected] of [[44100, 2, 22050], [44100, 0.5, 88200],
      [1000, 1.5, 666], [1000, 1.00005, 1000], [0, 1.25, 0]]) {
      const out = DSP.wsolaStretch([new Float32Array(length), new Float32Array(length)], rate, 44100);
      assert.deepEqual(out.map((c) => c.length), [expected, expected], `${length} at ${rate}`);
    }
  });

  test('steady tones keep their pitch within 1 cent', () => {
    for (const rate of [0.9, 1.05, 1.25]) {
      for (const hz of [110, 440, 1234.5]) {
        const [out] = DSP.wsolaStretch([sig.tone(hz, 3, 44100)], rate, 44100);
        const cents = 1200 * Math.log2(sig.measuredHz(out, 44100) / hz);
        assert.ok(Math.abs(cents) < 1, `${hz} Hz at ${rate}: ${cents} cents`);
      }
    }
  });

  test('clicks stay in time', () => {
    const input = sig.clickTrack(120, 0.25, 12, 44100);
    for (const rate of [0.9, 1.05, 1.25]) {
      const [out] = DSP.wsolaStretch([input], rate, 44100);
      for (let t = 0.25; t < 11.5; t += 0.5) {
        const expected = Math.floor((t / rate) * 44100);
        const window = out.subarray(Math.max(0, expected - 662), expected + 662 + 882);
        const peak = window.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
        assert.ok(peak > 0.25, `click at ${t} s, rate ${rate}: ${peak}`);
        assert.ok(Math.abs(out[Math.floor(((t + 0.25) / rate) * 44100)]) < 0.05);
      }
    }
  });

  test('module memory does not grow with the length of the stretch', () => {
    // Two minutes of stereo: input, output and weights in module memory at once would be 130 MB.
    const channels = [sig.tone(440, 120, 44100), sig.tone(660, 120, 44100)];
    DSP.wsolaStretch(channels.map((c) => c.subarray(0, 44100)), 0.9, 44100);
    const before = wasm.exports.memory.buffer.byteLength;
    const out = DSP.wsolaStretch(channels, 0.9, 44100);
    assert.deepEqual(out.map((c) => c.length), [5880000, 5880000]);
    assert.equal(wasm.exports.memory.buffer.byteLength, before);
  });

  test('a rate that is not finite and positive, or a copy over the budget, is not made', () => {
    const input = [new Float32Array(1000)];
    for (const rate of [0, -1, NaN, Infinity]) assert.deepEqual(DSP.wsolaStretch(input, rate, 44100), []);
    // 1000 frames at rate 1e-6 would be a billion frames.
    assert.deepEqual(DSP.wsolaStretch(input, 1e-6, 44100), []);
  });
});
