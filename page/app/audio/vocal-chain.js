// The vocal chain at the head of a track: rumble cut, mud and presence filters, air, a
// compressor that starts relative to the vocal's own level, make-up gain and soft saturation.
// The amount scales every preset value towards neutral.
import { editor, state } from '../arrange/model.js';
import { clamp } from '../arrange/numbers.js';

const LEVEL_WINDOW_S = 0.05;
const LEVEL_RANGE_DB = 30;
const DEFAULT_VOCAL_DB = -24;
const CURVE_POINTS = 2048;
// The platform's compressor adds 0.6 times the reduction a 0 dB signal would get.
const COMPRESSOR_AUTO_MAKEUP = 0.6;

const medianOf = (values) => values.sort((x, y) => x - y)[Math.floor(values.length / 2)];

// Median level of the 50 ms windows within 30 dB of the loudest, on channel 0.
function sourceVocalLevel(buffer) {
  const data = buffer.getChannelData(0);
  const k = Math.round(buffer.sampleRate * LEVEL_WINDOW_S);
  const levels = [];
  for (let start = 0; k > 0 && start + k <= data.length; start += k) {
    let q = 0;
    for (let i = start; i < start + k; i += 2) q += data[i] * data[i];
    levels.push(10 * Math.log10((2 * q) / k + 1e-12));
  }
  const top = levels.reduce((m, l) => Math.max(m, l), -Infinity);
  const loud = levels.filter((l) => l > top - LEVEL_RANGE_DB);
  return loud.length ? medianOf(loud) : DEFAULT_VOCAL_DB;
}

function levelOf(src) {
  if (src._vocalLevel == null) src._vocalLevel = sourceVocalLevel(src.buffer);
  return src._vocalLevel;
}

export function trackVocalLevel(track) {
  const levels = [];
  for (const clip of state.clips) {
    if (clip.trackId !== track.id) continue;
    const src = editor.sources.get(clip.sourceId);
    if (!src?.buffer) continue;
    levels.push(levelOf(src) + 20 * Math.log10(clip.gain || 1));
  }
  return levels.length ? medianOf(levels) : DEFAULT_VOCAL_DB;
}

// Slope 1 at zero: quiet sound keeps its level and only peaks are rounded off.
export function warmthCurve(w) {
  const k = 1 + 3 * w;
  const curve = new Float32Array(CURVE_POINTS);
  for (let i = 0; i < CURVE_POINTS; i++) curve[i] = Math.tanh(k * ((2 * i) / (CURVE_POINTS - 1) - 1)) / k;
  return curve;
}

function biquad(ctx, type, frequency, gain = 0, q = 1) {
  const node = ctx.createBiquadFilter();
  node.type = type;
  node.frequency.value = frequency;
  node.gain.value = gain;
  node.Q.value = q;
  return node;
}

function compressorSettings(preset, a, levelDb) {
  const threshold = clamp((levelDb + preset.comp[0]) * a, -60, 0);
  const ratio = 1 + (preset.comp[1] - 1) * a;
  const correction = COMPRESSOR_AUTO_MAKEUP * -threshold * (1 - 1 / ratio);
  return { threshold, ratio, makeupDb: preset.makeup * a - correction };
}

export function buildVocalChain(ctx, preset, amount, levelDb = DEFAULT_VOCAL_DB) {
  const a = amount;
  const rumble = biquad(ctx, 'highpass', 20 + (preset.lowcut - 20) * a, 0, 0.707);
  const mud = biquad(ctx, 'peaking', preset.mudHz, preset.mud * a, 1.0);
  const presence = biquad(ctx, 'peaking', preset.presHz, preset.pres * a, 0.8);
  const air = biquad(ctx, 'highshelf', 10000, preset.air * a, 0.9);
  const { threshold, ratio, makeupDb } = compressorSettings(preset, a, levelDb);
  const comp = ctx.createDynamicsCompressor();
  comp.threshold.value = threshold;
  comp.ratio.value = ratio;
  comp.knee.value = 6;
  comp.attack.value = preset.comp[2];
  comp.release.value = preset.comp[3];
  const makeup = ctx.createGain();
  makeup.gain.value = 10 ** (makeupDb / 20);
  const warmth = ctx.createWaveShaper();
  warmth.curve = warmthCurve(preset.warm * a);
  warmth.oversample = '2x';
  const stages = [rumble, mud, presence, air, comp, makeup, warmth];
  for (let i = 0; i + 1 < stages.length; i++) stages[i].connect(stages[i + 1]);
  return { input: rumble, output: warmth };
}
