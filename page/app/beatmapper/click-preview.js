// The Beatmapper's preview: the file through the page's master output with a click on every
// mapped beat, a higher one on downbeats.
import { state } from '../arrange/model.js';
import { beatAtTime, mapTiming, timeOfBeat } from './beatmap.js';
import { audio, playback } from '../audio/playback.js';

export const PREVIEW_SEC = 45;
const START_DELAY_SEC = 0.05;
const FILE_GAIN = 0.8;
const CLICK = {
  down: { freq: 1760, peak: 0.45 },
  beat: { freq: 1175, peak: 0.28 },
  attack: 0.002,
  decay: 0.05,
  stop: 0.06,
  floor: 0.0005,
};

function click(ctx, when, downbeat) {
  const { freq, peak } = downbeat ? CLICK.down : CLICK.beat;
  const osc = ctx.createOscillator();
  osc.frequency.value = freq;
  const g = ctx.createGain();
  g.gain.setValueAtTime(0, when);
  g.gain.linearRampToValueAtTime(peak, when + CLICK.attack);
  g.gain.exponentialRampToValueAtTime(CLICK.floor, when + CLICK.decay);
  osc.connect(g).connect(playback.master);
  osc.start(when);
  osc.stop(when + CLICK.stop);
  return osc;
}

export function startPreview(bm, from) {
  stopPreview(bm);
  const ctx = audio();
  if (ctx.state !== 'running') ctx.resume();
  const t0 = ctx.currentTime + START_DELAY_SEC;
  const end = Math.min(from + PREVIEW_SEC, bm.buf.duration);
  const node = ctx.createBufferSource();
  node.buffer = bm.buf;
  const gain = ctx.createGain();
  gain.gain.value = FILE_GAIN;
  node.connect(gain).connect(playback.master);
  node.start(t0, from);
  const timing = mapTiming(bm.anchors, bm.bpm);
  const clicks = [];
  const bpb = state.beatsPerBar;
  for (let beat = Math.ceil(beatAtTime(timing, from) - 1e-9); ; beat++) {
    const t = timeOfBeat(timing, beat);
    if (!(t <= end)) break;
    if (t >= from) clicks.push(click(ctx, t0 + (t - from), beat % bpb === 0));
  }
  bm.play = { node, clicks, t0, from, end };
  return bm.play;
}

export function previewPosition(bm) {
  return bm.play ? bm.play.from + Math.max(0, playback.actx.currentTime - bm.play.t0) : null;
}

export function stopPreview(bm) {
  if (!bm.play) return;
  for (const n of [bm.play.node, ...bm.play.clicks]) {
    try {
      n.stop();
    } catch {
      // a node that has already stopped
    }
    n.disconnect();
  }
  bm.play = null;
}
