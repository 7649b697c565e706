// What every voice tool does around its host call: the vocal sent as a float WAV, the folder the
// result goes to, and the result read back as a new source with the original's timing.
import { desktop } from '../../desktop.js';
import { editor } from '../arrange/model.js';
import { stemDir } from '../library/stem-timing.js';
import { ensureDecoded } from '../library/decoding.js';
import { encodeWav } from '../formats/wav.js';
import { isAbsPath } from '../library/paths.js';
import { freeSourcePath, makeSource } from '../library/sources.js';

const TIMING = ['bpm', 'detectedBpm', 'firstBeat', 'detectedFirstBeat', 'markA', 'beatmatch', 'beatMap'];

export const baseName = (name) => String(name).replace(/\.[^.]+$/, '');

// The song's stems folder when the source is a stem, so results share its timing.
export function stemsFolder(src) {
  const dir = stemDir(src);
  return isAbsPath(dir) ? dir : null;
}

// The stems folder, else the folder of the file on disk, else '' (the host's default).
export function resultFolder(src) {
  return stemsFolder(src) ?? (isAbsPath(src.serverPath) ? desktop.dirname(src.serverPath) : '');
}

// All channels of the source at its own rate, as 32-bit float samples.
export async function vocalWav(src) {
  const buffer = await ensureDecoded(src);
  const channels = Array.from({ length: buffer.numberOfChannels }, (_, i) => buffer.getChannelData(i));
  return encodeWav(channels, buffer.sampleRate, 32);
}

// The result at `path` as a decoded library source under `libFolder`, or null when it cannot be
// read. Without `key` the key stays unknown (decoding does not guess one).
export async function resultSource(path, libFolder, orig, key) {
  const blob = await desktop.stems.byPath(path);
  if (!blob || !blob.size) return null;
  const fileName = desktop.basename(path);
  const file = new File([blob], fileName, { type: 'audio/wav', lastModified: Date.now() });
  const src = makeSource(file, freeSourcePath(libFolder, fileName, path));
  for (const field of TIMING) src[field] = orig[field];
  src.analyzed = true;
  src.serverPath = path;
  src.stemOf = stemsFolder(orig);
  src.key = key ? { ...key } : null;
  await ensureDecoded(src);
  if (!editor.libOrder.includes(src.id)) editor.libOrder.push(src.id);
  return src;
}

export async function requiredResult(path, libFolder, orig, key) {
  const src = await resultSource(path, libFolder, orig, key);
  if (!src) throw new Error('the result could not be read');
  return src;
}
