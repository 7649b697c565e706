// Decoding a source on first use, with its loop metadata, peaks, tempo and key analysis.
import { DSP } from '../../dsp.js';
import { editor } from '../arrange/model.js';
import { hooks } from '../hooks.js';
import { stemDir } from './stem-timing.js';
import { syncStemGroups } from './stem-sync.js';
import { updateLibRow } from './library-panel.js';
import { decodeAiff } from './aiff-reader.js';
import { saveCache } from './analysis-cache.js';
import { applyLoopInfo, readLoopInfo } from './loop-info.js';
import { computePeaks } from './peaks.js';

function channelsOf(buffer) {
  const channels = [];
  for (let c = 0; c < buffer.numberOfChannels; c++) channels.push(buffer.getChannelData(c));
  return channels;
}

async function decodeBytes(bytes) {
  const context = hooks.audio();
  const own = decodeAiff(bytes, (channels, frames, rate) => context.createBuffer(channels, frames, rate));
  // The platform decoder takes the bytes over and leaves them empty.
  return own ?? context.decodeAudioData(bytes);
}

// Loop timing wins over a tempo measured in an earlier run, but never over one set by hand.
function settleLoopKind(src, info) {
  const setByHand = src.detectedBpm != null && src.bpm !== src.detectedBpm;
  if (setByHand) {
    src.loopKind = null;
    return;
  }
  const before = src.bpm;
  if (src.detectedBpm != null) src.bpm = null;
  if (!applyLoopInfo(src, info, src.duration)) {
    src.bpm = before;
    src.loopKind = null;
  }
}

function measureTempo(src, channels, sampleRate) {
  const result = DSP.analyzeTempo(channels, sampleRate);
  if (result) {
    src.detectedBpm = result.bpm;
    src.detectedFirstBeat = result.firstBeat;
    if (src.bpm == null) src.bpm = result.bpm;
    src.firstBeat = result.firstBeat;
  } else {
    src.detectedBpm = 0;
  }
  const folder = stemDir(src);
  if (folder) {
    // Not awaited: bringing the stems into line may need this very file decoded.
    setTimeout(() => {
      const group = [...editor.sources.values()].filter((other) => stemDir(other) === folder);
      syncStemGroups(group);
    }, 0);
  }
}

async function decodeAndAnalyse(src) {
  try {
    const bytes = await src.file.arrayBuffer();
    const loopInfo = 'loopKind' in src ? null : readLoopInfo(bytes, src.name);
    const buffer = await decodeBytes(bytes);
    const channels = channelsOf(buffer);
    src.duration = buffer.duration;
    if (!src.peaks) src.peaks = computePeaks(buffer);
    if (!('loopKind' in src)) settleLoopKind(src, loopInfo);
    if (src.detectedBpm == null) measureTempo(src, channels, buffer.sampleRate);
    if (!('key' in src)) src.key = DSP.detectKey(channels, buffer.sampleRate) ?? null;
    src.analyzed = true;
    saveCache(src);
    // Set last: a source with a buffer is always fully analysed.
    src.buffer = buffer;
    return buffer;
  } catch (error) {
    src.error = true;
    updateLibRow(src);
    throw error;
  }
}

// The decoded buffer, decoding and analysing on first use; one decoding per source at a time.
export async function ensureDecoded(src) {
  if (src.buffer) return src.buffer;
  if (!src.file) throw new Error(`${src.name} is missing`);
  const pending = (src._decoding ??= decodeAndAnalyse(src));
  try {
    return await pending;
  } finally {
    if (src._decoding === pending) src._decoding = null;
  }
}
