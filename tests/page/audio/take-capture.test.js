// A take as it comes in: the capture processor's blocks, the live waveform and level, and the
// messages that discard a take or name its file.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { CAPTURE_WORKLET } from '../../../page/app/audio/capture.js';
import { addBlockLevels, freshLevels, levelPercent, pulseGlow } from '../../../page/app/audio/take-level.js';
import { discardReason, inputName, takeName } from '../../../page/app/audio/take-messages.js';

const QUANTUM = 128;

// The processor's source run against a stand-in of the audio thread's globals.
function captureProcessor() {
  const registered = {};
  const posted = [];
  const clock = { now: 0 };
  class AudioWorkletProcessor {
    constructor() {
      this.port = { postMessage: (data, transfer) => posted.push({ data, transfer }), onmessage: null };
    }
  }
  const scope = { AudioWorkletProcessor, registerProcessor: (name, cls) => (registered[name] = cls) };
  new Function('AudioWorkletProcessor', 'registerProcessor', 'currentTime', `with (this) { ${CAPTURE_WORKLET} }`)
    .call(new Proxy({}, { has: (_, key) => key === 'currentTime', get: (_, key) => (key === 'currentTime' ? clock.now : undefined) }),
      scope.AudioWorkletProcessor, scope.registerProcessor);
  const processor = new registered['corvessa-capture']();
  return { processor, posted, clock };
}

const quantum = (channels, start) => Array.from({ length: channels }, (_, c) =>
  Float32Array.from({ length: QUANTUM }, (_, i) => (start + i) * (c ? -1 : 1)));

describe('the capture processor', () => {
  test('joins quanta into blocks of 4096 frames, with the first frame\'s time in every block', () => {
    const { processor, posted, clock } = captureProcessor();
    assert.equal(processor.process([[]]), true, 'an input without channels is waited for');
    clock.now = 1.25;
    for (let q = 0; q < 40; q++) {
      assert.equal(processor.process([quantum(2, q * QUANTUM)]), true);
      clock.now += QUANTUM / 48000;
    }
    assert.equal(posted.length, 1);
    const { data, transfer } = posted[0];
    assert.deepEqual([data.L.length, data.R.length, data.t0], [4096, 4096, 1.25]);
    assert.deepEqual([data.L[4095], data.R[4095]], [4095, -4095]);
    assert.deepEqual(transfer, [data.L.buffer, data.R.buffer], 'the storage is transferred');

    processor.port.onmessage({ data: 'stop' });
    assert.equal(processor.process([quantum(2, 40 * QUANTUM)]), false, 'the processor ends on stop');
    assert.deepEqual(posted.slice(1).map(({ data }) => (data.done ? 'done' : [data.L.length, data.t0, data.L[0]])),
      [[9 * QUANTUM, 1.25, 32 * QUANTUM], 'done'], 'what it still held, then done');
  });

  test('a mono input is recorded on both sides; nothing held means only done', () => {
    const { processor, posted } = captureProcessor();
    for (let q = 0; q < 32; q++) processor.process([quantum(1, q * QUANTUM)]);
    assert.deepEqual(Array.from(posted[0].data.R.subarray(0, 3)), [0, 1, 2]);
    processor.port.onmessage({ data: 'stop' });
    processor.process([[]]);
    assert.deepEqual(posted.slice(1).map(({ data }) => data), [{ done: true }]);
  });
});

describe('the live waveform and level', () => {
  test('one peak per 1/200 s, the louder channel, fractional bins carried over', () => {
    // 44100 / 200 = 220.5 samples a bin: bins of 220 and 221 samples alternate
    const take = freshLevels();
    const L = new Float32Array(441 * 2 + 100);
    const R = new Float32Array(L.length);
    // with the fraction carried, sample 441 opens the third bin
    L[100] = 0.5; R[300] = 0.75; L[441] = 0.25;
    const loudest = addBlockLevels(take, L.subarray(0, 600), R.subarray(0, 600), 44100);
    addBlockLevels(take, L.subarray(600), R.subarray(600), 44100);
    assert.equal(loudest, 0.75);
    assert.deepEqual(take.peaks, [0.5, 0.75, 0.25, 0]);
    assert.equal(take.peak, 0.75);
  });

  test('the Rec button\'s fill: -60 dBFS empty, 0 dBFS full', () => {
    const cases = [[0, 0], [0.001, 0], [0.01, 100 / 3], [0.1, 200 / 3], [1, 100], [2, 100]];
    for (const [sample, percent] of cases) assert.ok(Math.abs(levelPercent(sample) - percent) < 1e-3, `${sample}: ${levelPercent(sample)}`);
  });

  test('the Rec button\'s pulse: at rest on whole seconds of the take, full on halves', () => {
    for (const [seconds, glow] of [[0, 0], [0.25, 0.5], [0.5, 1], [0.75, 0.5], [1, 0], [7.5, 1]]) {
      assert.ok(Math.abs(pulseGlow(seconds) - glow) < 1e-9, `${seconds} s: ${pulseGlow(seconds)}`);
    }
  });
});

describe('messages about a take', () => {
  test('the three discards, in order, and a take worth keeping', () => {
    const take = { total: 48000, skip: 0, rate: 48000, peak: 0.2 };
    const cases = [
      [{ total: 0 }, 'the default input', "No sound came in from the default input. Check it's plugged in and not being used by another app."],
      [{ skip: 48000 - 14399, peak: 0 }, 'Mic', 'Recording too short — nothing added'],
      [{ skip: 48000 - 14400, peak: 0.00029 }, 'Mic',
        "The recording was silent — no sound came in from Mic. Pick your mic with ▾ next to Rec, check it isn't muted, and close apps that may be holding it (like Shure MOTIV Mix)."],
      [{ peak: 0.0003 }, 'Mic', null],
    ];
    for (const [fields, input, message] of cases) assert.equal(discardReason({ ...take, ...fields }, input), message);
  });

  test('the input\'s name and the take\'s file name', () => {
    assert.deepEqual([inputName('', 'USB'), inputName('id', ''), inputName('id', 'USB')], ['the default input', 'the chosen input', 'USB']);
    assert.equal(takeName('Demo', new Date(2024, 2, 9, 14, 5)), 'Demo - voice-over 2024-03-09 14.05');
    assert.equal(takeName('Demo', new Date(2031, 10, 23, 9, 41)), 'Demo - voice-over 2031-11-23 09.41');
  });
});
