// Audio the program made (a bounce, a recording) as a song of the library: a 24-bit WAV saved
// below the stems root so a project finds it again, and, placed on the timeline, the tempo there.
import { editor } from '../arrange/model.js';
import { mediaTiming } from '../arrange/media-timing.js';
import { refreshLibRows } from './library-panel.js';
import { encodeWav } from '../formats/wav.js';
import { ensureKey } from './analysis-queue.js';
import { computePeaks } from './peaks.js';
import { saveMedia } from './save-media.js';
import { freeSourcePath, makeSource } from './sources.js';

const MEDIA_BITS = 24;

export const unsavedMediaText = (message) =>
  `Couldn't save the file to disk: ${message} — it will be lost when Sonavell closes`;

function channelsOf(buffer) {
  return Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c));
}

// A source that could not be saved lives while the page runs; `unsavedReason` says why.
export async function addMediaSource(buffer, kind, name, beat = null) {
  const wav = encodeWav(channelsOf(buffer), buffer.sampleRate, MEDIA_BITS);
  let savedPath = null;
  let unsavedReason = null;
  try {
    savedPath = await saveMedia(kind, name, wav);
  } catch (error) {
    unsavedReason = error?.message ?? String(error);
  }
  const fileName = savedPath ? savedPath.split(/[\\/]/).pop() : `${name}.wav`;
  const file = new File([wav], fileName, { type: wav.type, lastModified: Date.now() });
  const src = makeSource(file, freeSourcePath(kind, fileName, savedPath));
  Object.assign(src, {
    serverPath: savedPath,
    unsavedReason,
    buffer,
    duration: buffer.duration,
    peaks: computePeaks(buffer),
    analyzed: true,
  });
  // No tempo is measured, but the key is: the properties panel waits for it otherwise.
  ensureKey(src);
  if (beat == null) {
    Object.assign(src, { bpm: null, detectedBpm: 0, beatmatch: false });
  } else {
    const { bpm, beatMap } = mediaTiming(beat, buffer.duration);
    Object.assign(src, { bpm, detectedBpm: bpm, firstBeat: 0, beatmatch: true, beatMap });
  }
  if (!editor.libOrder.includes(src.id)) editor.libOrder.push(src.id);
  refreshLibRows();
  return src;
}
