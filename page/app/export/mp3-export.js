// MP3 exports under their true-peak ceiling. Every file is encoded and measured as a player
// plays it; while one peaks over the mastering target's ceiling (the encoder's filtering adds
// peaks between the samples), the mix is limited again at a ceiling lower by the excess, its
// gain kept (with a gain raised to keep the loudness the limiter works harder, and the encoder's
// peaks grow with it), and every file encoded again, up to five encodings in all. The report
// then gives what the files hold.
import { desktop } from '../../desktop.js';
import { DSP } from '../../dsp.js';
import { FORMATS } from '../formats/formats.js';
import { releaseBuffer } from '../formats/release.js';
import { deliverPieces } from '../project/file-saving.js';
import { lowerPlan, MASTER_TARGETS } from './master.js';
import { mixSlices, SliceCursor } from './mix-slices.js';
import { cancelHostMp3, hostMp3, keepHostMp3, Mp3WorkerFailure, scriptMp3 } from './mp3-encoding.js';

const MAX_ENCODES = 5;
// How far under its ceiling a file mastered again aims, beyond the excess it had.
const PEAK_MARGIN_DB = 0.3;

// What a player plays of an MP3 the page made: its loudness and true peak.
async function playedFigures(parts, sampleRate) {
  const context = new OfflineAudioContext(2, 1, sampleRate);
  const buffer = await context.decodeAudioData(await new Blob(parts).arrayBuffer());
  const channels = Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c));
  const lufs = DSP.measureLufs(channels, sampleRate);
  const truePeakDb = 20 * Math.log10(DSP.truePeak(channels) + 1e-12);
  releaseBuffer(buffer);
  return { lufs: Number.isFinite(lufs) ? lufs : null, truePeakDb };
}

// `road`: "host", "worker" or "page"; the page's files are measured only when `measured`.
async function encodeFile(slices, file, settings, onProgress, road, measured) {
  if (road === 'host') return { figures: await hostMp3(file.path, slices, settings, onProgress) };
  const parts = await scriptMp3(slices, settings, onProgress, road === 'page');
  return { parts, figures: measured ? await playedFigures(parts, settings.sampleRate) : null };
}

async function encodeAll(mix, files, values, progress, road, measured) {
  const cursor = new SliceCursor(mixSlices(mix.channels, values.rate, mix.plan));
  try {
    const encoded = [];
    for (const [i, file] of files.entries()) {
      const settings = { sampleRate: values.rate, kbps: values.kbps, frames: file.to - file.from };
      encoded.push(await encodeFile(cursor.range(file.from, file.to), file, settings, (p) => progress(i, p), road, measured));
    }
    return encoded;
  } finally {
    cursor.close();
  }
}

// The mastering result as the files hold it: their highest true peak, and the loudness of the
// file when there is one (of the mix as mastered when it is cut into several).
function heldResult(result, encoded) {
  if (!result || result.silent) return result;
  const tp = Math.max(...encoded.map((file) => file.figures.truePeakDb));
  const after = encoded.length === 1 ? (encoded[0].figures.lufs ?? -Infinity) : result.after;
  return { ...result, after, tp };
}

// Encodes frames [from, to) of the mix for each of `files` ({ from, to, path }, in order, not
// overlapping; `path` the target, on the desktop only). `mix`: { channels, plan } with the
// mastering plan of master.js (or none), which a lower ceiling replaces. `progress(i, p)` hears
// how far file i is. Answers the files ({ figures, and in a browser parts }) and the result.
export async function encodedMp3Files(mix, files, values, progress) {
  const target = mix.plan?.settings ? MASTER_TARGETS[values.master] : null;
  let road = desktop ? 'host' : 'worker';
  for (let encodes = 1; ; encodes++) {
    let encoded;
    try {
      encoded = await encodeAll(mix, files, values, progress, road, Boolean(target));
    } catch (error) {
      if (!(error instanceof Mp3WorkerFailure)) throw error;
      // the whole encoding again, on the page
      road = 'page';
      encodes--;
      continue;
    }
    const peak = target ? Math.max(...encoded.map((file) => file.figures.truePeakDb)) : -Infinity;
    if (!target || peak <= target.tp || encodes === MAX_ENCODES) return { encoded, result: heldResult(mix.plan?.result, encoded) };
    mix.plan = await lowerPlan(mix.channels, values.rate, mix.plan, peak - target.tp + PEAK_MARGIN_DB);
  }
}

// Puts an encoded file where it goes: on the desktop the host's file in its target's place, else
// through `deliverPieces`, or `write(parts)` when given. Answers its size.
export async function deliverMp3(file, encoded, fileName, target, write) {
  if (file.path) {
    await keepHostMp3(file.path);
    return encoded.figures.bytes;
  }
  if (write) return write(encoded.parts);
  return (await deliverPieces(target, encoded.parts, fileName, FORMATS.mp3.mime)).size;
}

// Drops what the host still holds of the files.
export async function cancelMp3Files(files) {
  for (const file of files) if (file.path) await cancelHostMp3(file.path);
}
