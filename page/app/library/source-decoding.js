// Decoding a source on first use, with its loop metadata, peaks, tempo and key analysis. The
// measuring runs off the main thread (measure-runner.js); in the desktop program the host decodes.
import { DesktopFile } from '../../desktop.js';
import { hooks } from '../hooks.js';
import { toast } from '../ui/feedback.js';
import { updateLibRow } from './library-panel.js';
import { decodeAiff } from './aiff-reader.js';
import { saveCache } from './analysis-cache.js';
import { partsOfBytes } from './chunk-reading.js';
import { filePartsFromHost } from './host-file-parts.js';
import { applyLoopInfo, nameInfo, readLoopInfo } from './loop-info.js';
import { decodeBytesInHost, decodeFileInHost, hostDecodes, streamFileFromHost } from './host-decoding.js';
import { measureAudio, measureWanted, measuresInWorker, openWorkerMeasurement } from './measure-runner.js';

// Files whose loop metadata lies in their chunks.
const CHUNKED = /\.(wav|wave|aif|aiff|aifc)$/i;
// The host's answer when this machine's memory cannot hold a file: shown whatever asked for it.
const TOO_LONG = ' is too long to open here: ';

function emptyFailure(name) {
  return new Error(`Could not decode ${name}: the file is empty`);
}

// The platform decoder takes the bytes over and leaves them empty; an empty file would stop it
// for every file after.
async function decodeInPage(bytes, name, context) {
  if (!bytes.byteLength) throw emptyFailure(name);
  return context.decodeAudioData(bytes);
}

// In the desktop program the host decodes a file on disk, every format alike, and its bytes
// never come into the page: its loop chunks are read by parts.
const hostReadsFile = (src) => hostDecodes() && src.file instanceof DesktopFile;

const loopInfoOnDisk = (src) =>
  CHUNKED.test(src.name) ? readLoopInfo(filePartsFromHost(src.file.path), src.name) : nameInfo(src.name);

// The decoded buffer and the loop information (when `wantLoop`).
async function readAndDecode(src, wantLoop) {
  const context = hooks.audio();
  if (hostReadsFile(src)) {
    const loopInfo = wantLoop ? await loopInfoOnDisk(src) : null;
    return { buffer: await decodeFileInHost(src.file.path, context), loopInfo };
  }
  // Bytes of a file that is not on disk, or any file in a plain browser.
  let bytes = await src.file.arrayBuffer();
  const loopInfo = wantLoop ? await readLoopInfo(partsOfBytes(bytes), src.name) : null;
  if (hostDecodes()) {
    if (!bytes.byteLength) throw emptyFailure(src.name);
    const decoding = decodeBytesInHost(bytes, src.name, context);
    bytes = null; // let go once the host has them, not kept while the decoded audio comes in
    return { buffer: await decoding, loopInfo };
  }
  const own = await decodeAiff(bytes, (channels, frames, rate) => context.createBuffer(channels, frames, rate));
  return { buffer: own ?? (await decodeInPage(bytes, src.name, context)), loopInfo };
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

function applyTempo(src, result) {
  if (result) {
    src.detectedBpm = result.bpm;
    src.detectedFirstBeat = result.firstBeat;
    if (src.bpm == null) src.bpm = result.bpm;
    src.firstBeat = result.firstBeat;
  } else {
    src.detectedBpm = 0;
  }
}

// A failure the user has been told about already carries `shown`.
function decodingFailure(error) {
  const message = String(error?.message ?? error);
  if (!message.includes(TOO_LONG)) return error;
  toast(message);
  return Object.assign(new Error(message), { shown: true });
}

// Takes a decoded length and says what is still to be measured.
function settleLength(src, duration, wantLoop, loopInfo) {
  src.duration = duration;
  if (wantLoop) settleLoopKind(src, loopInfo);
  return { beats: src.detectedBpm == null, key: !('key' in src), peaks: !src.peaks };
}

function keepMeasured(src, asked, measured) {
  if (asked.peaks) src.peaks = measured.peaks;
  if (asked.beats) applyTempo(src, measured.tempo);
  if (asked.key) src.key = measured.key;
  src.analyzed = true;
  saveCache(src);
}

function failed(src, error) {
  src.error = true;
  updateLibRow(src);
  return decodingFailure(error);
}

async function decodeAndAnalyse(src) {
  try {
    const wantLoop = !('loopKind' in src);
    const { buffer, loopInfo } = await readAndDecode(src, wantLoop);
    const asked = settleLength(src, buffer.duration, wantLoop, loopInfo);
    keepMeasured(src, asked, await measureAudio(buffer, asked));
    // Set last: a source with a buffer is always fully analysed.
    src.buffer = buffer;
    return buffer;
  } catch (error) {
    throw failed(src, error);
  }
}

// The host's pieces go to the analysis worker as they come, and no buffer is kept, unless a
// decoding was asked for before the first piece came (`analysis.keepAudio`): the audio then goes
// into a buffer, measured as decodeSource measures it and answered, so that a file placed while
// it is being analysed is decoded once. A failure of the worker alone rejects with
// `workerStopped` and leaves the source as it was.
async function analyseInPieces(src, analysis) {
  const wantLoop = !('loopKind' in src);
  let asked = null;
  let measurement = null;
  let buffer = null;
  try {
    const loopInfo = wantLoop ? await loopInfoOnDisk(src) : null;
    await streamFileFromHost(src.file.path, hooks.audio().sampleRate, {
      opened: async ({ channels, frames, sampleRate }) => {
        measurement?.close();
        measurement = null;
        analysis.started = true;
        asked = settleLength(src, frames / sampleRate, wantLoop, loopInfo);
        buffer = analysis.keepAudio ? hooks.audio().createBuffer(channels, frames, sampleRate) : null;
        if (!buffer) measurement = await openWorkerMeasurement(measureWanted(channels, frames, sampleRate, asked));
        return buffer;
      },
      take: (piece) => measurement.push(piece),
    });
    keepMeasured(src, asked, await (buffer ? measureAudio(buffer, asked) : measurement.finish()));
    if (buffer) src.buffer = buffer;
    return buffer;
  } catch (error) {
    if (error?.workerStopped) throw error;
    measurement?.close();
    throw failed(src, error);
  }
}

// The decoded buffer, decoding and analysing on first use; one decoding per source at a time.
export async function decodeSource(src) {
  if (src.buffer) return src.buffer;
  if (!src.file) throw new Error(`${src.name} is missing`);
  const analysis = src._analysis;
  if (analysis) {
    // An analysis whose pieces have not started keeps them for this decoding; one further along
    // finishes first, so that the source is measured once.
    if (!analysis.started) analysis.keepAudio = true;
    const kept = await analysis.done.catch(() => null);
    if (kept) return kept;
  }
  if (src.buffer) return src.buffer;
  const pending = (src._decoding ??= decodeAndAnalyse(src));
  try {
    return await pending;
  } finally {
    if (src._decoding === pending) src._decoding = null;
  }
}

// Analyses a source without keeping its decoded audio where the host decodes it and the worker
// measures, else decodes it as decodeSource does (the buffer is then the caller's to drop).
export async function analyseSource(src) {
  if (src.buffer || src._decoding || !measuresInWorker() || !hostReadsFile(src)) return decodeSource(src);
  if (!src._analysis) {
    const analysis = { started: false, keepAudio: false };
    analysis.done = analyseInPieces(src, analysis);
    src._analysis = analysis;
  }
  const analysis = src._analysis;
  try {
    await analysis.done;
  } catch (error) {
    if (!error?.workerStopped) throw error;
  } finally {
    if (src._analysis === analysis) src._analysis = null;
  }
  // The worker stopped midway: measured here instead.
  if (!src.analyzed) await decodeSource(src);
}
