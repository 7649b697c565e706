import { test } from 'node:test';
import assert from 'node:assert/strict';

import { DSP } from '../../../page/dsp.js';
import { lowerPlan, MASTER_STYLES, MASTER_TARGETS, masterBuffer, masterPlan, masterReport } from '../../../page/app/export/master.js';
import { program, sine } from '../support/signals.js';

const RATE = 44100;
const dbtp = (channels) => 20 * Math.log10(DSP.truePeak(channels) + 1e-12);
const hasNaN = (channels) => channels.some((c) => c.some(Number.isNaN));

test('every target is reached with every style', async () => {
  const mix = program(RATE, 2, 16, 21, -20);
  for (const targetKey of ['stream', 'apple', 'loud', 'club']) {
    for (const styleKey of Object.keys(MASTER_STYLES)) {
      const channels = mix.map((c) => c.slice());
      const steps = [];
      const result = await masterBuffer(channels, RATE, targetKey, styleKey, (text) => steps.push(text));
      const where = `${targetKey}/${styleKey}: ${JSON.stringify(result)}`;
      const target = MASTER_TARGETS[targetKey];
      assert.ok(Math.abs(result.after - target.lufs) < 0.1, where);
      assert.ok(result.tp <= target.tp, where);
      assert.equal(result.style, styleKey);
      assert.ok(!hasNaN(channels), where);
      // The report is measured on the audio the channels really hold.
      assert.ok(Math.abs(DSP.measureLufs(channels, RATE) - result.after) < 1e-9, where);
      assert.ok(Math.abs(dbtp(channels) - result.tp) < 1e-9, where);
      assert.equal(steps[0], 'Mastering: measuring loudness\u2026');
      assert.equal(steps.includes('Mastering: tone and glue\u2026'), styleKey !== 'clean', where);
      assert.equal(steps.at(-1), `Mastering: loudness pass ${steps.length - (styleKey === 'clean' ? 1 : 2)}\u2026`);
    }
  }
});

test('quiet, hot and steady mixes reach the target too', async () => {
  const mixes = {
    quiet: program(RATE, 2, 12, 22, -45),
    hot: program(RATE, 2, 12, 23, 4),
    steadyTone: sine(48000, 1, 440, -30, 5),
  };
  for (const [name, channels] of Object.entries(mixes)) {
    const rate = name === 'steadyTone' ? 48000 : RATE;
    const result = await masterBuffer(channels, rate, 'club', 'punchy');
    assert.ok(Math.abs(result.after + 9) < 0.1 && result.tp <= -0.5 && !hasNaN(channels), `${name}: ${JSON.stringify(result)}`);
  }
});

test('the first gain is the whole distance to the target', async () => {
  for (const levelDb of [-20, -40]) {
    const channels = sine(RATE, 2, 1000, levelDb, 3);
    const before = DSP.measureLufs(channels, RATE);
    const result = await masterBuffer(channels, RATE, 'stream', 'clean');
    // A steady tone needs no correction: one pass, and the gain stays where it started.
    assert.ok(Math.abs(result.gain - (-14 - before)) < 1e-9, JSON.stringify(result));
  }
});

test('silence, too-short mixes and unknown targets are left untouched', async () => {
  const cases = {
    silence: [new Float32Array(RATE * 2), new Float32Array(RATE * 2)],
    shorterThanABlock: sine(RATE, 2, 1000, -10, 0.35),
    noFrames: [new Float32Array(0)],
  };
  for (const [name, channels] of Object.entries(cases)) {
    const copy = channels.map((c) => c.slice());
    const result = await masterBuffer(channels, RATE, 'stream', 'warm');
    assert.deepEqual(result, { before: -Infinity, after: -Infinity, silent: true }, name);
    assert.deepEqual(channels, copy, name);
    assert.equal(masterReport(result), ' \u2014 nothing to master (silent)');
  }
  const tone = sine(RATE, 2, 1000, -10, 1);
  assert.equal(await masterBuffer(tone, RATE, 'off', 'warm'), null);
  assert.equal(await masterBuffer(tone, RATE, 'nonsense', 'warm'), null);
});

test('a mix the high-pass pushes under the gate counts as silent, not NaN', async () => {
  // 12 Hz just above the absolute gate: K-weighting lets a little through, the style's 25 Hz
  // high-pass takes it under the gate.
  const channels = sine(RATE, 2, 12, -44, 3);
  const before = DSP.measureLufs(channels, RATE);
  assert.ok(before > -70 && before < -60, `before ${before}`);
  const copy = channels.map((c) => c.slice());
  const result = await masterBuffer(channels, RATE, 'loud', 'warm');
  assert.deepEqual(result, { before, after: before, silent: true });
  assert.deepEqual(channels, copy);
});

test('an unknown style masters as clean', async () => {
  const result = await masterBuffer(program(RATE, 2, 4, 24, -20), RATE, 'stream', 'sparkly');
  assert.equal(result.style, 'clean');
  assert.equal(result.compGr, 0);
});

test('report texts', () => {
  const base = { before: -20.04, after: -14.02, tp: -1.26, compGr: 0, gain: 6, style: 'clean' };
  const cases = [
    [null, ''],
    [{ ...base, limGr: 0.4 }, ' \u2014 mastered from -20.0 to -14.0 LUFS, peak -1.3 dBTP'],
    [{ ...base, limGr: 0.5 }, ' \u2014 mastered from -20.0 to -14.0 LUFS, peak -1.3 dBTP, limiter up to 0.5 dB'],
    [{ ...base, limGr: 9 }, ' \u2014 mastered from -20.0 to -14.0 LUFS, peak -1.3 dBTP, limiter up to 9.0 dB' +
      " (that's a lot \u2014 a quieter target will sound cleaner)"],
  ];
  for (const [result, text] of cases) assert.equal(masterReport(result), text);
});

// The pass loop against scripted measurements: which gain and ceiling each pass gets.
test('the pass loop corrects gain and ceiling', async () => {
  const channels = sine(RATE, 2, 1000, -20, 2);
  const before = DSP.measureLufs(channels, RATE);
  const cases = [
    { name: 'peak over the limit lowers the ceiling, same gain', target: 'club',
      passes: [{ after: -9, tp: -0.4 }, { after: -9.02, tp: -0.6 }],
      expected: (g) => [[g, -0.7], [g, -0.85]] },
    { name: 'a rise is limited to 12 dB', target: 'stream',
      passes: [{ after: -40, tp: -2 }, { after: -14, tp: -2 }],
      expected: (g) => [[g, -1.2], [g + 12, -1.2]] },
    { name: 'a fall is not limited', target: 'stream',
      passes: [{ after: 10, tp: -2 }, { after: -14, tp: -2 }],
      expected: (g) => [[g, -1.2], [g - 24, -1.2]] },
    { name: 'the slope of the last two passes scales the step', target: 'stream',
      passes: [{ after: -16, tp: -2 }, { after: -15, tp: -2 }, { after: -14, tp: -2 }],
      expected: (g) => [[g, -1.2], [g + 2, -1.2], [g + 4, -1.2]] },
    { name: 'the slope is at least 0.15', target: 'stream',
      passes: [{ after: -14.8, tp: -2 }, { after: -14.75, tp: -2 }, { after: -14, tp: -2 }],
      expected: (g) => [[g, -1.2], [g + 0.8, -1.2], [g + 0.8 + 0.75 / 0.15, -1.2]] },
    { name: 'a ceiling change forgets the previous pass', target: 'stream',
      passes: [{ after: -16, tp: -2 }, { after: -15.5, tp: -0.9 }, { after: -15, tp: -2 }, { after: -14, tp: -2 }],
      expected: (g) => [[g, -1.2], [g + 2, -1.2], [g + 2, -1.35], [g + 3, -1.35]] },
  ];
  const original = DSP.masteringPasses;
  try {
    for (const c of cases) {
      const calls = [];
      DSP.masteringPasses = () => ({
        pass(gainDb, ceilingDbtp) {
          calls.push([gainDb, ceilingDbtp]);
          return { limGr: 1, ...c.passes[calls.length - 1] };
        },
        apply() {},
      });
      const result = await masterBuffer(channels.map((x) => x.slice()), RATE, c.target, 'clean');
      const expected = c.expected(MASTER_TARGETS[c.target].lufs - before);
      assert.equal(calls.length, expected.length, c.name);
      calls.forEach(([gain, ceiling], i) => {
        assert.ok(Math.abs(gain - expected[i][0]) < 1e-9 && Math.abs(ceiling - expected[i][1]) < 1e-9,
          `${c.name}: pass ${i + 1} got ${gain}, ${ceiling}; expected ${expected[i]}`);
      });
      assert.equal(result.after, c.passes.at(-1).after, c.name);
    }

    // Ten passes that never land: the tenth pass's measurements stay, the gain already moved on
    // (slope 1 after the first pass, then the floor of 0.15 since the loudness never moves).
    let count = 0;
    DSP.masteringPasses = () => ({ pass: () => (count++, { after: -15, tp: -2, limGr: 3 }), apply() {} });
    const result = await masterBuffer(channels.map((x) => x.slice()), RATE, 'stream', 'clean');
    assert.equal(count, 10);
    assert.equal(result.after, -15);
    assert.ok(Math.abs(result.gain - (-14 - before + 1 + 9 / 0.15)) < 1e-9);
  } finally {
    DSP.masteringPasses = original;
  }
});

test('a pass put out piece by piece is the pass run into the mix, sample for sample, and leaves the mix as it was', () => {
  const mix = program(RATE, 2, 7.3, 25, -6);
  const applied = mix.map((c) => c.slice());
  DSP.masteringPasses(applied, RATE).apply(4, -1.2);
  const pieces = [...DSP.masteringPassPieces(mix, RATE, 4, -1.2)];
  assert.ok(pieces.length > 2, `pieces: ${pieces.length}`);
  for (let c = 0; c < 2; c++) {
    const joined = new Float32Array(mix[c].length);
    let at = 0;
    for (const piece of pieces) {
      joined.set(piece[c], at);
      at += piece[c].length;
    }
    assert.equal(at, mix[c].length);
    assert.deepEqual(joined, applied[c]);
  }
  assert.deepEqual(mix, program(RATE, 2, 7.3, 25, -6));
});

test('a plan made again with a lower ceiling keeps its gain, and its peak falls by as much', async () => {
  const mix = program(RATE, 2, 12, 26, -16);
  const plan = await masterPlan(mix, RATE, 'club', 'warm');
  const steps = [];
  const lower = await lowerPlan(mix, RATE, { ...plan, step: async (text) => steps.push(text) }, 1.5);
  assert.deepEqual(lower.settings, [plan.settings[0], plan.settings[1] - 1.5]);
  assert.ok(Math.abs(lower.result.tp - (plan.result.tp - 1.5)) < 0.1, `peaks ${plan.result.tp} and ${lower.result.tp}`);
  assert.ok(lower.result.after < plan.result.after && lower.result.after > plan.result.after - 1.5, `loudness ${plan.result.after} and ${lower.result.after}`);
  assert.ok(lower.result.limGr > plan.result.limGr);
  assert.equal(lower.result.compGr, plan.result.compGr, 'the style ran once');
  assert.deepEqual(steps, ['Mastering: a lower ceiling for the MP3\u2026']);
  // what the plan's pieces put out is the pass that it measured
  const applied = mix.map((c) => c.slice());
  DSP.masteringPasses(applied, RATE).apply(...lower.settings);
  assert.ok(Math.abs(dbtp(applied) - lower.result.tp) < 1e-9);
});
