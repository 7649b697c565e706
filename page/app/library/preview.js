// The library's preview player: one page audio element. Only the source in the player holds an
// object URL (and with it the whole file in memory); loading another source releases it, while
// pausing and resuming the same source keep it.
import { $ } from '../ui/dom.js';
import { toast } from '../ui/feedback.js';
import { ui } from '../ui/ui.js';
import { encodeWav } from '../formats/wav.js';
import { ensureDecoded } from './decoding.js';
import { updateLibRow } from './library-panel.js';
import { isUsed } from './source-use.js';

const AIFF_NAME = /\.aiff?$/i;
const PREVIEW_BITS = 16;
const CANNOT_PREVIEW = 'This file cannot be previewed';

const player = () => $('#previewAudio');

// A platform file is a blob already; a desktop file is read from disk only now.
async function rawBlob(src) {
  return src.file instanceof Blob ? src.file : new Blob([await src.file.arrayBuffer()]);
}

// The player cannot play AIFF: such a file is previewed as a 16-bit WAV of its decoded audio.
async function previewBlob(src) {
  if (!AIFF_NAME.test(src.name)) return rawBlob(src);
  try {
    const buffer = await ensureDecoded(src);
    const channels = Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c));
    const wav = encodeWav(channels, buffer.sampleRate, PREVIEW_BITS);
    if (!isUsed(src)) src.buffer = null;
    return wav;
  } catch {
    return rawBlob(src);
  }
}

function release(src) {
  if (!src?.url) return;
  URL.revokeObjectURL(src.url);
  src.url = null;
}

async function loadIntoPlayer(src) {
  const url = src.url ?? URL.createObjectURL(await previewBlob(src));
  const previous = ui.previewSrc;
  if (previous !== src) release(previous);
  src.url = url;
  ui.previewSrc = src;
  player().src = url;
  if (previous && previous !== src) updateLibRow(previous);
}

export async function togglePreview(src) {
  const audio = player();
  if (ui.previewSrc === src && !audio.paused) {
    audio.pause();
    return;
  }
  try {
    if (ui.previewSrc !== src) await loadIntoPlayer(src);
    await audio.play();
  } catch {
    toast(CANNOT_PREVIEW);
  }
  updateLibRow(src);
}

export function wirePreviewPlayer() {
  const audio = player();
  const refresh = () => ui.previewSrc && updateLibRow(ui.previewSrc);
  audio.addEventListener('play', refresh);
  audio.addEventListener('pause', refresh);
}
