// The note editor's quick preview, made on the page: the moved notes shifted by stretching them
// with WSOLA and reading them back faster, played through the master output.
import { DSP } from '../../dsp.js';
import { editor } from '../arrange/model.js';
import { audio, playback } from '../audio/playback.js';
import { ensureDecoded } from '../library/decoding.js';
import { byId } from './dialog.js';
import { note } from './note-state.js';

const SHORTEST_SHIFT_S = 0.04;
const NOTE_PREVIEW_S = 4;
let player = null;
let redrawNote = () => {};

// The editor's drawing, called on every frame the preview plays and when it stops.
export function onPreviewFrame(fn) {
  redrawNote = fn;
}

export const nePlaying = () => Boolean(player?.whole);
export const neHeard = () => player?.at ?? null;

// `part` at a pitch 2^(move/12) higher, the same length: stretched p times longer, read p times faster.
export function shiftPart(part, rate, move) {
  const p = 2 ** (move / 12);
  const [stretched] = DSP.wsolaStretch([part], 1 / p, rate);
  const out = new Float32Array(part.length);
  for (let i = 0; i < out.length; i++) {
    const at = i * p;
    const j = Math.floor(at);
    const a = stretched[j] ?? 0;
    const b = stretched[j + 1] ?? 0;
    out[i] = a + (b - a) * (at - j);
  }
  return out;
}

// The source's channels from frame fa to fb as they will sound, or null when too short.
export function neRender(ed, buffer, fa, fb) {
  const rate = buffer.sampleRate;
  const toSample = (f) => Math.round(f * ed.frame * rate);
  const from = Math.max(0, toSample(fa));
  const to = Math.min(buffer.length, toSample(fb));
  if (to - from < 64) return null;
  const channels = Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c).slice(from, to));
  for (const [i, move] of ed.shift) {
    const a = Math.max(from, toSample(ed.notes[i].s));
    const b = Math.min(to, toSample(ed.notes[i].e));
    if ((b - a) / rate < SHORTEST_SHIFT_S) continue;
    const fade = Math.min(Math.round(0.01 * rate), Math.floor((b - a) / 4));
    for (const ch of channels) {
      const part = ch.slice(a - from, b - from);
      const shifted = shiftPart(part, rate, move);
      for (let k = 0; k < part.length; k++) {
        const w = k < fade ? k / fade : k >= part.length - fade ? (part.length - 1 - k) / fade : 1;
        ch[a - from + k] = part[k] * (1 - w) + shifted[k] * w;
      }
    }
  }
  return channels;
}

export function neStop() {
  if (!player) return;
  cancelAnimationFrame(player.raf);
  try {
    player.node.stop();
  } catch {
    // already ended
  }
  player = null;
  const play = byId('nePlay');
  if (play) {
    play.textContent = '▶ Play';
    play.classList.remove('on');
  }
  redrawNote();
}

function follow() {
  if (!player) return;
  const ctx = audio();
  const ed = note.ed;
  const length = player.to - player.from;
  let at = player.from + (ctx.currentTime - player.t0) / ed.frame;
  if (player.loop) at = player.from + (((at - player.from) % length) + length) % length;
  player.at = at;
  if (player.whole && (at < ed.v0 || at > ed.v1)) {
    const width = ed.v1 - ed.v0;
    ed.v0 = Math.max(ed.f0, Math.min(ed.f1 - width, at - width * 0.05));
    ed.v1 = ed.v0 + width;
  }
  redrawNote();
  player.raf = requestAnimationFrame(follow);
}

// Plays frames `from` to `to` (round and round for a loop), starting at frame `at`.
export async function nePlayRange(from, to, { at = from, whole = false, loop = false } = {}) {
  const ed = note.ed;
  neStop();
  const src = ed && editor.sources.get(ed.clip.sourceId);
  if (!src) return;
  const buffer = await ensureDecoded(src);
  const channels = neRender(ed, buffer, from, to);
  if (!channels) return;
  const ctx = audio();
  if (ctx.state === 'suspended') await ctx.resume();
  const out = new AudioBuffer({ length: channels[0].length, numberOfChannels: channels.length, sampleRate: buffer.sampleRate });
  channels.forEach((ch, c) => out.copyToChannel(ch, c));
  const node = ctx.createBufferSource();
  node.buffer = out;
  node.loop = loop;
  node.connect(playback.master ?? ctx.destination);
  const when = ctx.currentTime + 0.02;
  const skip = Math.max(0, (at - from) * ed.frame);
  node.start(when, skip);
  player = { node, t0: when - skip, from, to, at, whole, loop, raf: 0 };
  node.onended = () => { if (player?.node === node) neStop(); };
  if (whole) {
    byId('nePlay').textContent = '■ Stop';
    byId('nePlay').classList.add('on');
  }
  follow();
}

function playWhole(from) {
  const ed = note.ed;
  if (ed.loop) {
    const at = from > ed.loop.a && from < ed.loop.b ? from : ed.loop.a;
    return nePlayRange(ed.loop.a, ed.loop.b, { at, whole: true, loop: true });
  }
  return nePlayRange(from, ed.f1, { whole: true });
}

export function neTogglePlay() {
  if (!note.ed) return;
  if (nePlaying()) neStop();
  else playWhole(note.ed.start);
}

// After a change while Play runs: Play again from the heard frame (or `from`) with the change.
export function restartPlay(from) {
  if (!nePlaying() || !note.ed) return;
  const at = from ?? player.at;
  if (from != null && note.ed.loop && !(from > note.ed.loop.a && from < note.ed.loop.b)) return;
  playWhole(at);
}

export function nePlayNote(i) {
  const ed = note.ed;
  if (!ed || nePlaying() || !byId('neHear').checked) return;
  const n = ed.notes[i];
  nePlayRange(n.s, Math.min(n.e, n.s + NOTE_PREVIEW_S / ed.frame));
}

// The short tone heard while a note is dragged onto another semitone.
export function neTone(m) {
  if (!byId('neHear').checked || nePlaying()) return;
  const ctx = audio();
  const osc = ctx.createOscillator();
  const gain = ctx.createGain();
  osc.type = 'triangle';
  osc.frequency.value = 440 * 2 ** ((m - 69) / 12);
  const t = ctx.currentTime;
  gain.gain.setValueAtTime(0, t);
  gain.gain.linearRampToValueAtTime(0.16, t + 0.01);
  gain.gain.exponentialRampToValueAtTime(0.001, t + 0.35);
  osc.connect(gain).connect(playback.master ?? ctx.destination);
  osc.start(t);
  osc.stop(t + 0.4);
}
