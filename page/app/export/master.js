// Mastering an export: measure, give it the style's tone and glue, then bring it to the
// target loudness through the true-peak limiter, correcting over several passes.
import { DSP } from '../../dsp.js';

export const MASTER_TARGETS = {
  off: { lufs: null, tp: null, label: null },
  stream: { lufs: -14, tp: -1, label: 'Streaming (Spotify, YouTube) \u221214 LUFS' },
  apple: { lufs: -16, tp: -1, label: 'Apple Music / quiet \u221216 LUFS' },
  loud: { lufs: -11, tp: -1, label: 'Loud (CD, SoundCloud) \u221211 LUFS' },
  club: { lufs: -9, tp: -0.5, label: 'Club / DJ set \u22129 LUFS' },
};

// EQ moves are [type, frequency Hz, gain dB, Q]; the compressor is [threshold relative to the
// mix's loudness in dB, ratio, attack s, release s].
export const MASTER_STYLES = {
  clean: { label: 'Clean (loudness only)', eq: [], comp: null },
  warm: {
    label: 'Warm',
    eq: [['hp', 25], ['lowshelf', 120, 1.5], ['peak', 3000, -0.8, 0.8], ['highshelf', 9000, -1]],
    comp: [-3, 2, 0.03, 0.25],
  },
  bright: {
    label: 'Bright',
    eq: [['hp', 25], ['peak', 300, -1, 0.9], ['highshelf', 10000, 2]],
    comp: [-3, 2, 0.03, 0.25],
  },
  punchy: {
    label: 'Punchy',
    eq: [['hp', 25], ['lowshelf', 80, 2], ['peak', 400, -1.5, 0.9], ['highshelf', 9000, 1]],
    comp: [-2, 3, 0.02, 0.15],
  },
};

const MAX_PASSES = 10;
const LOUDNESS_TOLERANCE = 0.1;
const PEAK_TOLERANCE = 0.05;
const ENCODER_MARGIN_DB = 0.2;
const MAX_GAIN_STEP_DB = 12;

const silentResult = (before) => ({ before, after: before, silent: true });

// The style's tone and glue, measured first and written into the channels only when something
// passes the gate after them, so a mix that the EQ or the compressor pushes under it stays
// untouched. Answers the loudness after them and the compressor's reduction.
function applyStyle(channels, sampleRate, style) {
  const coefsList = style.eq.map(([type, frequency, gainDb = 0, q = 0.707]) =>
    DSP.biquadCoefs(type, frequency, sampleRate, gainDb, q));
  const toned = DSP.toneAndGlue(channels, sampleRate, coefsList, null, !style.comp);
  if (!style.comp || toned.loudness === -Infinity) return toned;
  const [threshold, ratio, attack, release] = style.comp;
  const comp = [toned.loudness + threshold, ratio, attack, release];
  const glued = DSP.toneAndGlue(channels, sampleRate, coefsList, comp, false);
  if (glued.loudness === -Infinity) return glued;
  return DSP.toneAndGlue(channels, sampleRate, coefsList, comp, true);
}

// Each progress step shows its text, then yields once to the event loop so that it can show.
const progressSteps = (onStep = () => {}) => async (text) => {
  onStep(text);
  await new Promise((resolve) => setTimeout(resolve, 0));
};

// The mix made ready for the loudness passes, or what ends the mastering there: none for no
// target, { silent: result } for a silent mix. It is measured, then given the style's tone and
// glue in place: { target, before, now (the loudness after the style), compGr, style }.
async function prepareMastering(channels, sampleRate, targetKey, styleKey, step) {
  const target = MASTER_TARGETS[targetKey];
  if (!target || target.lufs === null) return null;
  await step('Mastering: measuring loudness\u2026');
  const before = DSP.measureLufs(channels, sampleRate);
  if (before === -Infinity) return { silent: silentResult(before) };

  const styleName = Object.hasOwn(MASTER_STYLES, styleKey) ? styleKey : 'clean';
  const style = MASTER_STYLES[styleName];
  let now = before;
  let compGr = 0;
  if (style.eq.length > 0 || style.comp) {
    await step('Mastering: tone and glue\u2026');
    ({ loudness: now, compGr } = applyStyle(channels, sampleRate, style));
    if (now === -Infinity) return { silent: silentResult(before) };
  }
  return { target, before, now, compGr, style: styleName };
}

// The loudness passes over the prepared mix, measuring without keeping their audio: answers the
// result and the gain and ceiling of the last pass, for it to run into the mix or out of it.
async function loudnessPasses(channels, sampleRate, prepared, step) {
  const { target } = prepared;
  let gain = target.lufs - prepared.now;
  let ceiling = target.tp - ENCODER_MARGIN_DB;
  const passes = DSP.masteringPasses(channels, sampleRate);
  let last = null;
  let lastSettings = null;
  let remembered = null;
  for (let number = 1; number <= MAX_PASSES; number++) {
    await step(`Mastering: loudness pass ${number}\u2026`);
    last = passes.pass(gain, ceiling);
    lastSettings = [gain, ceiling];
    const loudnessError = target.lufs - last.after;
    const peakError = last.tp - target.tp;
    if (Math.abs(loudnessError) < LOUDNESS_TOLERANCE && peakError <= PEAK_TOLERANCE) break;
    if (peakError > PEAK_TOLERANCE) {
      ceiling -= peakError + PEAK_TOLERANCE;
      remembered = null;
      continue;
    }
    // Under heavy limiting 1 dB more gain gives less than 1 dB more loudness.
    let slope = 1;
    if (remembered && Math.abs(gain - remembered.gain) > 0.01) {
      slope = Math.min(1, Math.max(0.15, (last.after - remembered.after) / (gain - remembered.gain)));
    }
    remembered = { gain, after: last.after };
    gain += Math.min(loudnessError / slope, MAX_GAIN_STEP_DB);
  }
  const { before, compGr, style } = prepared;
  return { settings: lastSettings, result: { before, after: last.after, tp: last.tp, limGr: last.limGr, compGr, gain, style } };
}

// The mastering worked out, the last pass not yet run into the mix: the style applied in place
// and the loudness passes measured. Answers null without a target, { result } for a silent mix,
// else { result, settings (the last pass's gain and ceiling), prepared, step }.
export async function masterPlan(channels, sampleRate, targetKey, styleKey, onStep) {
  const step = progressSteps(onStep);
  const prepared = await prepareMastering(channels, sampleRate, targetKey, styleKey, step);
  if (!prepared) return null;
  if (prepared.silent) return { result: prepared.silent };
  return { prepared, step, ...(await loudnessPasses(channels, sampleRate, prepared, step)) };
}

// The plan's last pass again, its gain kept and its ceiling `lowerDb` under the one it had.
export async function lowerPlan(channels, sampleRate, plan, lowerDb) {
  const [gain, ceiling] = plan.settings;
  await plan.step('Mastering: a lower ceiling for the MP3\u2026');
  const pass = DSP.masteringPasses(channels, sampleRate).pass(gain, ceiling - lowerDb);
  return { ...plan, settings: [gain, ceiling - lowerDb], result: { ...plan.result, after: pass.after, tp: pass.tp, limGr: pass.limGr } };
}

export async function masterBuffer(channels, sampleRate, targetKey, styleKey, onStep) {
  const plan = await masterPlan(channels, sampleRate, targetKey, styleKey, onStep);
  // The passes measured without keeping their audio: the last one runs once more into the mix.
  if (plan?.settings) DSP.masteringPasses(channels, sampleRate).apply(...plan.settings);
  return plan?.result ?? null;
}

export function masterReport(result) {
  if (!result) return '';
  if (result.silent) return ' \u2014 nothing to master (silent)';
  let text = ` \u2014 mastered from ${result.before.toFixed(1)} to ${result.after.toFixed(1)} LUFS,` +
    ` peak ${result.tp.toFixed(1)} dBTP`;
  if (result.limGr >= 0.5) text += `, limiter up to ${result.limGr.toFixed(1)} dB`;
  if (result.limGr > 8) text += " (that's a lot \u2014 a quieter target will sound cleaner)";
  return text;
}
