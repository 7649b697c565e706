// Track effects in the audio: vocal presets and the vocal chain's settings, and the reverb's
// impulse.
import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { editor, state } from '../../../page/app/arrange/model.js';
import { undoStack } from '../../../page/app/arrange/undo.js';
import { ui } from '../../../page/app/ui/ui.js';
import { fillCommands } from '../../../page/app/commands.js';
import { defaultFx } from '../../../page/app/arrange/fx-record.js';
import { applyVocalPreset, VOCAL_PRESETS } from '../../../page/app/audio/vocal-presets.js';
import { setVocalPreset, vocalPresetItems } from '../../../page/app/audio/vocal-actions.js';
import { buildVocalChain, trackVocalLevel, warmthCurve } from '../../../page/app/audio/vocal-chain.js';
import { impulse, irCache } from '../../../page/app/audio/impulse.js';
import { fmtDb, fmtPan } from '../../../page/app/ui/levels.js';
import { FakeAudioBuffer, toneBuffer } from '../support/audio-fakes.js';
import { fakeContext } from '../support/web-audio-fakes.js';
import { close } from '../support/close.js';

const track = (fields = {}) => ({ id: 't1', name: 'Vox', volume: 1, pan: 0, fx: defaultFx(), ...fields });

beforeEach(() => {
  state.bpm = 120;
  state.tempos = [];
  state.tracks = [];
  state.clips = [];
  editor.sources.clear();
});

describe('vocal presets', () => {
  test('podcast switches echo and reverb off, None leaves them off, Pop switches both on with its values', () => {
    const t = track();
    t.fx.vocal.amount = 0.4;
    t.fx.echo.on = true;
    applyVocalPreset(t, 'podcast');
    assert.deepEqual([t.fx.echo.on, t.fx.reverb.on, t.fx.vocal.preset], [false, false, 'podcast']);
    applyVocalPreset(t, 'off');
    assert.deepEqual([t.fx.echo.on, t.fx.reverb.on, t.fx.vocal.preset], [false, false, 'off']);
    applyVocalPreset(t, 'pop');
    assert.deepEqual(t.fx.echo, { on: true, time: 0.5, feedback: 0.25, mix: 0.12 });
    assert.deepEqual(t.fx.reverb, { on: true, size: 2.0, mix: 0.2 });
    assert.equal(t.fx.vocal.amount, 0.4, 'the amount is the user\'s');
  });

  test('an unknown preset is set but leaves echo and reverb alone', () => {
    const t = track();
    applyVocalPreset(t, 'choir');
    assert.equal(t.fx.vocal.preset, 'choir');
    assert.deepEqual([t.fx.echo, t.fx.reverb], [defaultFx().echo, defaultFx().reverb]);
  });

  test('the menu lists None and the five presets in order, with the current one checked', () => {
    const t = track();
    t.fx.vocal.preset = 'rap';
    const items = vocalPresetItems(t);
    assert.deepEqual(items.map((i) => i.label), ['None', 'Pop', 'R&B', 'Rap / Hip-hop', 'Ballad', 'Podcast / voice-over']);
    assert.deepEqual(items.map((i) => !!i.checked), [false, false, false, true, false, false]);
  });

  describe('choosing one as the user', () => {
    let toastEl;
    beforeEach(() => {
      toastEl = { textContent: '', classList: { add() {}, remove() {} } };
      globalThis.document = { querySelector: (s) => (s === '#toast' ? toastEl : null) };
      undoStack.length = 0;
    });
    afterEach(() => clearTimeout(ui.toastTimer));

    test('takes one undo step and says what happened', () => {
      const t = track();
      state.tracks.push(t);
      setVocalPreset(t, 'ballad');
      assert.equal(undoStack.length, 1);
      assert.equal(JSON.parse(undoStack[0].arrangement).tracks[0].fx.vocal.preset, 'off', 'the step holds the state before');
      assert.equal(toastEl.textContent, '"Ballad" vocal preset on "Vox" — adjust it with the FX button');
      // The menu item runs its command by id, as main.js fills it.
      fillCommands({ vocalPreset: (on, preset) => setVocalPreset(on, preset) });
      vocalPresetItems(t)[0].run();
      assert.equal(t.fx.vocal.preset, 'off');
      assert.equal(toastEl.textContent, 'Vocal preset off on "Vox"');
    });
  });
});

describe('the vocal chain', () => {
  const addClip = (buffer, gain = 1, trackId = 't1') => {
    const id = `s${editor.sources.size}`;
    editor.sources.set(id, { id, buffer });
    state.clips.push({ id: `c${state.clips.length}`, trackId, sourceId: id, gain });
  };

  test('the vocal level is the median loud 50 ms window, moved by the clip gain', () => {
    // a 0.5 amplitude sine has a mean square of 0.125: -9.03 dB
    addClip(toneBuffer(2, 8000, 400));
    close(trackVocalLevel({ id: 't1' }), 10 * Math.log10(0.125), 0.05);
    state.clips[0].gain = 0.5;
    close(trackVocalLevel({ id: 't1' }), 10 * Math.log10(0.125) - 6.02, 0.05);
    state.clips[0].gain = 0;
    close(trackVocalLevel({ id: 't1' }), 10 * Math.log10(0.125), 0.05, 'a gain of 0 counts as 1');
  });

  test('windows more than 30 dB under the loudest do not pull the level down', () => {
    const buffer = toneBuffer(2, 8000, 400);
    const data = buffer.getChannelData(0);
    for (let i = 0; i < 12000; i++) data[i] *= 0.001; // 1.5 s of near silence, 0.5 s loud
    addClip(buffer);
    close(trackVocalLevel({ id: 't1' }), 10 * Math.log10(0.125), 0.1);
  });

  test('a track without decoded clips counts as -24 dB', () => {
    addClip(null);
    assert.equal(trackVocalLevel({ id: 't1' }), -24);
    assert.equal(trackVocalLevel({ id: 'other' }), -24);
  });

  test('warmth keeps quiet sound at its level and rounds off peaks; no warmth is tanh', () => {
    const flat = warmthCurve(0);
    assert.equal(flat.length, 2048);
    close(flat[0], Math.tanh(-1), 1e-6);
    const warm = warmthCurve(1);
    close((warm[1024] - warm[1023]) / (2 / 2047), 1, 1e-3);
    close(warm[2047], Math.tanh(4) / 4, 1e-6);
    assert.ok(warm[2047] < flat[2047] && flat[2047] < 1);
  });

  test('seven stages with every preset value scaled by the amount, and the compressor\'s own make-up taken out', () => {
    const ctx = fakeContext();
    const pop = VOCAL_PRESETS.pop;
    buildVocalChain(ctx, pop, 1, -20);
    const [rumble, mud, presence, air, comp, makeup, warmth] = ctx.made;
    assert.deepEqual(ctx.made.map((n) => n.kind), ['biquad', 'biquad', 'biquad', 'biquad', 'compressor', 'gain', 'shaper']);
    assert.deepEqual([rumble.type, rumble.frequency.value, rumble.Q.value], ['highpass', 100, 0.707]);
    assert.deepEqual([mud.type, mud.frequency.value, mud.gain.value, mud.Q.value], ['peaking', 300, -2.5, 1]);
    assert.deepEqual([presence.frequency.value, presence.gain.value, presence.Q.value], [3000, 3, 0.8]);
    assert.deepEqual([air.type, air.frequency.value, air.gain.value], ['highshelf', 10000, 4]);
    assert.deepEqual([comp.threshold.value, comp.ratio.value, comp.knee.value, comp.attack.value, comp.release.value], [-20, 4, 6, 0.005, 0.12]);
    close(makeup.gain.value, 10 ** ((3.2 - 0.6 * 20 * 0.75) / 20), 1e-12);
    assert.equal(warmth.oversample, '2x');
    close(warmth.curve[2047], Math.tanh(1.6) / 1.6, 1e-6);
    for (let i = 0; i < 6; i++) assert.deepEqual(ctx.made[i].outputs, [ctx.made[i + 1]], `stage ${i + 1} feeds the next`);

    const zero = fakeContext();
    buildVocalChain(zero, VOCAL_PRESETS.rap, 0, -18);
    const z = zero.made;
    assert.equal(z[0].frequency.value, 20);
    assert.deepEqual([z[1].gain.value, z[2].gain.value, z[3].gain.value].map(Math.abs), [0, 0, 0]);
    assert.deepEqual([z[4].threshold.value, z[4].ratio.value, z[5].gain.value].map(Math.abs), [0, 1, 1]);
    close(z[6].curve[2047], Math.tanh(1), 1e-6);
  });

  test('the threshold stays within -60..0 dB', () => {
    const ctx = fakeContext();
    buildVocalChain(ctx, VOCAL_PRESETS.ballad, 1, 10);
    assert.equal(ctx.made[4].threshold.value, 0);
    const low = fakeContext();
    buildVocalChain(low, VOCAL_PRESETS.rap, 1, -90);
    assert.equal(low.made[4].threshold.value, -60);
  });
});

describe('the reverb impulse', () => {
  test('12 ms of silence, then a decaying room in two independent channels, made once per rate and size', () => {
    const ctx = { sampleRate: 8000, createBuffer: (c, length, sampleRate) => new FakeAudioBuffer({ numberOfChannels: c, length, sampleRate }) };
    irCache.clear();
    const ir = impulse(ctx, 1.004);
    assert.equal(ir.length, 8032 + 96);
    assert.equal(impulse(ctx, 1.0), ir, 'sizes equal to two decimals share one buffer');
    assert.ok(irCache.has('8000:1.00'));
    assert.notEqual(impulse({ ...ctx, sampleRate: 16000 }, 1), ir);
    const [left, right] = [ir.getChannelData(0), ir.getChannelData(1)];
    assert.ok(left.slice(0, 96).every((v) => v === 0));
    const rms = (a, from, to) => Math.sqrt(a.slice(from, to).reduce((s, v) => s + v * v, 0) / (to - from));
    const head = rms(left, 96, 896);
    const tail = rms(left, 7300, 8128);
    assert.ok(head > 0.05 && tail < head / 100, `head ${head}, tail ${tail}`);
    assert.notDeepEqual(left.slice(96, 200), right.slice(96, 200));
  });
});

describe('mixer value texts', () => {
  test('dB and pan', () => {
    const cases = [[1, '0.0 dB'], [10 ** (0.04 / 20), '0.0 dB'], [2, '+6.0 dB'], [0.5, '-6.0 dB'], [0, '-Inf dB'], [1e-5, '-Inf dB']];
    for (const [g, text] of cases) assert.equal(fmtDb(g), text, String(g));
    const pans = [[0, 'Center'], [0.004, 'Center'], [-0.25, '25% L'], [1, '100% R']];
    for (const [p, text] of pans) assert.equal(fmtPan(p), text, String(p));
  });
});
