// The live loudness readout: the mean of overlapping 400 ms K-weighted blocks, one taken per
// frame, over the last 3 s, shown at most four times a second.
import { editor } from '../arrange/model.js';
import { $ } from '../ui/dom.js';
import { playback } from './playback.js';
import { LUFS_IDLE, lufsClass, lufsOfEnergy, lufsText } from './loudness-text.js';

const BLOCK_S = 0.4;
const WINDOW_MS = 3000;
const SHOW_EVERY_MS = 250;
const MAX_FRAMES = 32768;

export const lufsHist = [];
export const loudness = { shownAt: -Infinity };
const window32k = new Float32Array(MAX_FRAMES);

function show(el, text, cls) {
  if (el.textContent !== text) el.textContent = text;
  for (const name of ['good', 'loud']) el.classList.toggle(name, name === cls);
}

function blockEnergy(taps, sampleRate) {
  const n = Math.min(MAX_FRAMES, Math.round(sampleRate * BLOCK_S));
  let energy = 0;
  for (const analyser of taps) {
    analyser.getFloatTimeDomainData(window32k);
    let sum = 0;
    for (let i = MAX_FRAMES - n; i < MAX_FRAMES; i++) sum += window32k[i] * window32k[i];
    energy += sum / n;
  }
  return energy;
}

export function drawLoudness(now = performance.now()) {
  const el = $('#masterLufs');
  if (!el) return;
  const chain = editor.playing ? playback.masterChain : null;
  if (!chain?.lufs) {
    if (lufsHist.length || !el.textContent) {
      lufsHist.length = 0;
      loudness.shownAt = -Infinity;
      show(el, LUFS_IDLE, '');
    }
    return;
  }
  lufsHist.push({ at: now, energy: blockEnergy(chain.lufs, chain.input.context.sampleRate) });
  let old = 0;
  while (old < lufsHist.length && now - lufsHist[old].at > WINDOW_MS) old++;
  if (old) lufsHist.splice(0, old);
  if (now - loudness.shownAt < SHOW_EVERY_MS) return;
  loudness.shownAt = now;
  let sum = 0;
  for (const entry of lufsHist) sum += entry.energy;
  const lufs = lufsOfEnergy(sum / lufsHist.length);
  show(el, lufsText(lufs), lufsClass(lufs));
}
