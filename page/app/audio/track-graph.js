// One graph per track: vocal chain, DJ filter, tone control, echo and reverb sends, volume
// fader, volume automation, pan and (live only) a meter.
import { state } from '../arrange/model.js';
import { spb } from '../arrange/tempo-map.js';
import { RANGES, inRange } from '../arrange/ranges.js';
import { anySolo } from '../arrange/tracks.js';
import { EQ_BASS_HZ, EQ_TREBLE_HZ, filterFreqs, fxSettings } from '../arrange/fx-record.js';
import { hasEnv } from './automation.js';
import { gainNode, keepStereo } from './graph-nodes.js';
import { liveReverbs } from './live-reverbs.js';
import { freshConvolver } from './spare-convolvers.js';
import { playback } from './playback.js';
import { buildVocalChain, trackVocalLevel } from './vocal-chain.js';
import { isVocalPreset, VOCAL_PRESETS } from './vocal-presets.js';

const FILTER_Q = 0.9;
const ECHO_MAX_DELAY_S = 10;
const ECHO_TONE_HZ = 3800;
// The tone filter's resonance in dB: flat up to its corner (Butterworth). With any peak above
// unity, repeats near the corner would grow louder at high feedback instead of dying away.
const ECHO_TONE_Q_DB = 20 * Math.log10(Math.SQRT1_2);
const METER_FFT = 1024;

export function trackLevel(track, solo = anySolo()) {
  if (track.mute || (solo && !track.solo)) return 0;
  return inRange(RANGES.track.volume, track.volume, 1);
}

export const trackPan = (track) => inRange(RANGES.track.pan, track.pan, 0);

// What a graph was built with; a different signature needs a new graph.
export function vocalSignature(fx) {
  return isVocalPreset(fx.vocal.preset) ? `${fx.vocal.preset}:${fx.vocal.amount}` : 'off';
}

function filterNode(ctx, type, frequency, q, gain = 0) {
  const node = ctx.createBiquadFilter();
  node.type = type;
  node.frequency.value = frequency;
  if (q != null) node.Q.value = q;
  node.gain.value = gain;
  return node;
}

function echoUnit(ctx, echo, from, to) {
  const d = ctx.createDelay(ECHO_MAX_DELAY_S);
  d.delayTime.value = echo.time * spb(0);
  const tone = filterNode(ctx, 'lowpass', ECHO_TONE_HZ, ECHO_TONE_Q_DB);
  const fb = gainNode(ctx, echo.feedback);
  const wet = gainNode(ctx, echo.mix);
  from.connect(d);
  d.connect(tone);
  tone.connect(fb);
  fb.connect(d);
  tone.connect(wet);
  wet.connect(to);
  return { d, fb, wet };
}

function reverbUnit(ctx, reverb, from, to, convolver) {
  const conv = convolver(reverb.size);
  const wet = gainNode(ctx, reverb.mix);
  from.connect(conv);
  conv.connect(wet);
  wet.connect(to);
  return { wet, size: reverb.size };
}

// Offline nothing glides, so a stage that leaves the sound as it is (the DJ filter's side that
// is open, flat tone control, no volume line) stays out of the graph; live every stage is there,
// ready to glide.
function trackGraph(ctx, track, solo, live, dest, reverbs) {
  const fx = fxSettings(track);
  const nyq = ctx.sampleRate / 2;
  const { lp, hp } = filterFreqs(fx.filter, nyq);
  const needed = (neutral, param) => live || !neutral || hasEnv(track, param);
  const nodes = {
    in: null,
    hp: needed(hp === 0, 'filter') ? filterNode(ctx, 'highpass', hp, FILTER_Q) : null,
    lp: needed(lp >= nyq, 'filter') ? filterNode(ctx, 'lowpass', lp, FILTER_Q) : null,
    autoG: needed(true, 'volume') ? gainNode(ctx, 1) : null,
    bass: needed(fx.eq.bass === 0, 'bass') ? filterNode(ctx, 'lowshelf', EQ_BASS_HZ, null, fx.eq.bass) : null,
    treble: needed(fx.eq.treble === 0, 'treble') ? filterNode(ctx, 'highshelf', EQ_TREBLE_HZ, null, fx.eq.treble) : null,
    g: null,
    p: ctx.createStereoPanner(),
    meter: null,
    echo: null,
    rev: null,
    send: null,
    vocal: vocalSignature(fx),
  };
  nodes.p.pan.value = trackPan(track);
  const sends = fx.echo.on || fx.reverb.on;
  const level = trackLevel(track, solo);
  // echo and reverb return into the fader
  if (live || sends || level !== 1) nodes.g = gainNode(ctx, level);
  const alone = (node) => ({ input: node, output: node });
  const stages = [];
  if (isVocalPreset(fx.vocal.preset)) {
    stages.push(buildVocalChain(ctx, VOCAL_PRESETS[fx.vocal.preset], fx.vocal.amount, trackVocalLevel(track)));
  }
  for (const node of [nodes.hp, nodes.lp, nodes.bass, nodes.treble]) if (node) stages.push(alone(node));
  // Echo and reverb feed from the end of the tone control, so with no stage before them the
  // clips need a node of their own to meet in.
  if (live || (sends && !stages.length)) stages.unshift(alone(gainNode(ctx, 1)));
  for (let i = 0; i + 1 < stages.length; i++) stages[i].output.connect(stages[i + 1].input);
  const tap = stages.length ? stages[stages.length - 1].output : null;
  const tail = [nodes.g, nodes.autoG, nodes.p, dest].filter(Boolean);
  nodes.in = stages.length ? stages[0].input : tail[0];
  if (tap) tap.connect(tail[0]);
  for (let i = 0; i + 1 < tail.length; i++) tail[i].connect(tail[i + 1]);
  if (live) {
    nodes.meter = ctx.createAnalyser();
    nodes.meter.fftSize = METER_FFT;
    nodes.p.connect(nodes.meter);
  }
  if (fx.echo.on) nodes.echo = echoUnit(ctx, fx.echo, tap, nodes.g);
  if (fx.reverb.on) {
    // with the reverb sent elsewhere, the fader still takes a mono clip as the reverb made it stereo
    nodes.send = reverbs.send?.(track, tap, fx.reverb.mix * level, trackPan(track)) ?? null;
    if (nodes.send) keepStereo(nodes.g);
    else nodes.rev = reverbUnit(ctx, fx.reverb, tap, nodes.g, reverbs.convolver);
  }
  return nodes;
}

// A graph that is done with: each echo's feedback loop is opened. WebKit keeps a loop of nodes
// alive, and with it the delay line's seconds of memory, long after its context is gone.
export function releaseTrackNodes(nodes) {
  for (const track of nodes.values()) track.echo?.fb.disconnect();
}

// Meters exist only on the live context (an offline render has no one to show them to). An
// offline render may build some of the tracks only; mute and solo still count all of them.
// `reverbSend(track, tap, gain, pan)`, offline, may take a track's reverb feed elsewhere, at the
// reverb's amount times the track's level and spread by its pan, in place of the track's own
// reverb: it answers the send it made, or null. The live graph's tracks share their reverbs so,
// into `dest` (see live-reverbs.js).
export function buildTrackNodes(ctx, dest, tracks = state.tracks, reverbSend = null) {
  const live = ctx === playback.actx;
  const solo = anySolo();
  const offline = { convolver: (size) => freshConvolver(ctx, size), send: reverbSend };
  const reverbs = live ? liveReverbs(ctx, dest) : offline;
  const map = new Map();
  for (const track of tracks) map.set(track.id, trackGraph(ctx, track, solo, live, dest, reverbs));
  return map;
}
