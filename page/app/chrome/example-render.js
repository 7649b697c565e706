// The example song's four parts, synthesised on the page: 16 bars at 100 BPM in A minor,
// bars 8 to 15 the chorus. Each part renders to a stereo 44.1 kHz buffer.
export const EX_BPM = 100;
export const EX_BARS = 16;
export const EX_RATE = 44100;
const BEAT = 60 / EX_BPM;
const TAIL_SECONDS = 1.5;
const CHORUS_FROM = 8;
const CHORDS = [[57, 60, 64], [53, 57, 60], [48, 52, 55], [55, 59, 62]]; // Am F C G
const QUIET = 0.0001;

export const EX_SECONDS = EX_BARS * 4 * BEAT + TAIL_SECONDS;
const hz = (m) => 440 * 2 ** ((m - 69) / 12);
const chordOf = (bar) => CHORDS[bar % CHORDS.length];
const chorus = (bar) => bar >= CHORUS_FROM;

// A gain that starts quiet at t, rises to peak in a and falls back after a further d.
function env(ctx, t, peak, a, d) {
  const g = ctx.createGain();
  g.gain.setValueAtTime(QUIET, t);
  g.gain.exponentialRampToValueAtTime(peak, t + a);
  g.gain.exponentialRampToValueAtTime(QUIET, t + a + d);
  return g;
}

function noiseBuffer(ctx) {
  const buf = ctx.createBuffer(1, EX_RATE, EX_RATE);
  const data = buf.getChannelData(0);
  for (let i = 0; i < data.length; i++) data[i] = Math.random() * 2 - 1;
  return buf;
}

function filtered(ctx, type, frequency, q) {
  const f = ctx.createBiquadFilter();
  f.type = type;
  f.frequency.value = frequency;
  if (q != null) f.Q.value = q;
  return f;
}

// Each bar's voices end in nodes connected to the output; they are returned so that the
// renderer can take them out of the graph once the bar has long ended.
function out(ctx, node, outs) {
  node.connect(ctx.destination);
  outs.push(node);
}

function noiseHit(ctx, noise, t, filter, [peak, a, d, stop], outs) {
  const src = ctx.createBufferSource();
  src.buffer = noise;
  const g = env(ctx, t, peak, a, d);
  src.connect(filter).connect(g);
  out(ctx, g, outs);
  src.start(t);
  src.stop(t + stop);
}

function drums(ctx, bar, outs, noise) {
  const t0 = bar * 4 * BEAT;
  for (const beat of [0, 2, 2.5]) {
    const t = t0 + beat * BEAT;
    const osc = ctx.createOscillator();
    osc.frequency.setValueAtTime(120, t);
    osc.frequency.exponentialRampToValueAtTime(45, t + 0.12);
    const g = env(ctx, t, 0.7, 0.003, 0.35);
    osc.connect(g);
    out(ctx, g, outs);
    osc.start(t);
    osc.stop(t + 0.4);
  }
  for (const beat of [1, 3]) noiseHit(ctx, noise, t0 + beat * BEAT, filtered(ctx, 'bandpass', 1800, 0.8), [0.4, 0.002, 0.18, 0.25], outs);
  for (let half = 0; half < 8; half++) {
    const t = t0 + half * 0.5 * BEAT;
    noiseHit(ctx, noise, t, filtered(ctx, 'highpass', 7000), [0.2, 0.001, 0.05, 0.08], outs);
    if (chorus(bar)) noiseHit(ctx, noise, t + 0.25 * BEAT, filtered(ctx, 'highpass', 7000), [0.12, 0.001, 0.05, 0.08], outs);
  }
}

function bass(ctx, bar, outs) {
  let root = chordOf(bar)[0] - 12;
  if (root > 55) root -= 12;
  for (let n = 0; n < 8; n++) {
    const t = bar * 4 * BEAT + n * 0.5 * BEAT;
    const osc = ctx.createOscillator();
    osc.type = 'sawtooth';
    osc.frequency.value = hz(n === 7 ? root + 12 : root);
    const g = env(ctx, t, 0.5, 0.005, 0.5 * BEAT - 0.02);
    osc.connect(filtered(ctx, 'lowpass', 500)).connect(g);
    out(ctx, g, outs);
    osc.start(t);
    osc.stop(t + 0.5 * BEAT);
  }
}

function chords(ctx, bar, outs) {
  const t = bar * 4 * BEAT;
  const end = t + 4 * BEAT;
  const g = ctx.createGain();
  g.gain.setValueAtTime(QUIET, t);
  g.gain.linearRampToValueAtTime(0.045, t + 0.3);
  g.gain.setValueAtTime(0.045, end - 0.2);
  g.gain.linearRampToValueAtTime(QUIET, end + 0.3);
  const lp = filtered(ctx, 'lowpass', chorus(bar) ? 2200 : 1200);
  lp.connect(g);
  out(ctx, g, outs);
  for (const note of chordOf(bar)) {
    for (const [cents, pan] of [[-6, -0.6], [6, 0.6]]) {
      const osc = ctx.createOscillator();
      osc.type = 'sawtooth';
      osc.frequency.value = hz(note);
      osc.detune.value = cents;
      const panner = ctx.createStereoPanner();
      panner.pan.value = pan;
      osc.connect(panner).connect(lp);
      osc.start(t);
      osc.stop(end + 0.35);
    }
  }
}

function melody(ctx, bar, outs) {
  if (!chorus(bar)) return;
  const t0 = bar * 4 * BEAT;
  const phrase = [[76, 0, 1], [74, 1, 0.5], [72, 1.5, 0.5], [chordOf(bar)[0] + 12, 2, 1.5]];
  for (const [note, beat, beats] of phrase) {
    const t = t0 + beat * BEAT;
    const length = beats * BEAT;
    const osc = ctx.createOscillator();
    osc.type = 'triangle';
    osc.frequency.value = hz(note);
    const vibrato = ctx.createOscillator();
    vibrato.frequency.value = 5.5;
    const depth = ctx.createGain();
    depth.gain.value = 4;
    vibrato.connect(depth).connect(osc.frequency);
    const g = env(ctx, t, 0.28, 0.02, length);
    osc.connect(g);
    out(ctx, g, outs);
    for (const o of [osc, vibrato]) {
      o.start(t);
      o.stop(t + length + 0.1);
    }
  }
}

const PARTS = { drums, bass, chords, melody };

// Bars are built just before they sound and taken out of the graph two bars after they began
// (every voice has ended by then), so the renderer only ever runs a few bars' nodes.
const BUILD_AHEAD_SECONDS = 0.1;

export async function renderExamplePart(kind) {
  const ctx = new OfflineAudioContext(2, Math.round(EX_SECONDS * EX_RATE), EX_RATE);
  const noise = noiseBuffer(ctx);
  const outsOf = [];
  const build = (bar) => {
    const outs = [];
    PARTS[kind](ctx, bar, outs, noise);
    outsOf[bar] = outs;
    for (const node of outsOf[bar - 2] ?? []) node.disconnect();
  };
  build(0);
  for (let bar = 1; bar < EX_BARS; bar++) {
    ctx.suspend(bar * 4 * BEAT - BUILD_AHEAD_SECONDS).then(() => {
      build(bar);
      ctx.resume();
    });
  }
  const buffer = await ctx.startRendering();
  return [buffer.getChannelData(0), buffer.getChannelData(1)];
}
