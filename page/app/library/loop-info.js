// Loop tempo from a file's own metadata (RIFF "acid", AIFF "basc") or from its name, read from
// the file's chunks before decoding.
import { readFourCC, walkChunks } from './chunk-reading.js';

const NAME_TEMPO = /(?<![\d.])(\d{2,3}(?:\.\d+)?) *-?_? *bpm/i;
const MIN_TEMPO = 20;
const MAX_TEMPO = 400;
// A longer file with a tempo in its name is a song: it is still measured, for its beat positions.
const NAME_ONLY_MAX_SECONDS = 60;

const inTempoRange = (bpm) => bpm >= MIN_TEMPO && bpm <= MAX_TEMPO;

// The most of a loop chunk that is read: both take their fields from its first 24 bytes.
const LOOP_CHUNK_BYTES = 24;

function acidInfo(view, size) {
  if (size < 24) return undefined;
  const flags = view.getUint32(0, true);
  const beats = view.getUint32(12, true);
  const tempo = view.getFloat32(20, true);
  if (flags & 1) return { kind: 'ACID one-shot', oneShot: true, nameOnly: false };
  if (beats > 0 || inTempoRange(tempo)) {
    return {
      kind: 'ACID loop',
      beats: beats > 0 ? beats : null,
      bpm: inTempoRange(tempo) ? tempo : null,
      oneShot: false,
      nameOnly: false,
    };
  }
  return undefined;
}

function bascInfo(view, size) {
  if (size < 10) return undefined;
  const beats = view.getUint32(4, false);
  return beats > 0 ? { kind: 'Apple Loop', beats, oneShot: false, nameOnly: false } : undefined;
}

// The first chunk `wanted` of the form, read by `readInfo(view, size)`.
function chunkInfo(readPart, littleEndian, wanted, readInfo) {
  return walkChunks(readPart, littleEndian, async (id, data, size) =>
    id === wanted ? readInfo(await readPart(data, Math.min(size, LOOP_CHUNK_BYTES)), size) : undefined);
}

async function metadataInfo(readPart) {
  const head = await readPart(0, 12);
  if (head.byteLength < 12) return null;
  const form = readFourCC(head, 0);
  const type = readFourCC(head, 8);
  try {
    if (form === 'RIFF' && type === 'WAVE') return await chunkInfo(readPart, true, 'acid', acidInfo);
    if (form === 'FORM' && (type === 'AIFF' || type === 'AIFC')) return await chunkInfo(readPart, false, 'basc', bascInfo);
  } catch (error) {
    if (!(error instanceof RangeError)) throw error;
  }
  return null;
}

// What the file's name alone says, for a file whose chunks are not read.
export function nameInfo(name) {
  const match = NAME_TEMPO.exec(name);
  if (!match) return null;
  const bpm = Number(match[1]);
  if (bpm < 60 || bpm > 200) return null;
  return { kind: 'loop (tempo from its name)', bpm, oneShot: false, nameOnly: true };
}

// What the file's chunks say, else its name; the file is read through `readPart` (see
// chunk-reading.js).
export async function readLoopInfo(readPart, name) {
  return (await metadataInfo(readPart)) ?? nameInfo(name);
}

// Applies loop information once the duration is known; false means: measure the tempo instead.
export function applyLoopInfo(src, info, duration) {
  if (!info) return false;
  if (info.oneShot) {
    src.loopKind = info.kind;
    src.beatmatch = false;
    src.detectedBpm = 0;
    return true;
  }
  if (info.nameOnly && duration > NAME_ONLY_MAX_SECONDS) return false;
  // A beat count makes the file a whole number of beats, whatever tempo the chunk states.
  let tempo = info.bpm ?? null;
  if (info.beats && duration) tempo = (info.beats * 60) / duration;
  if (tempo === null || !inTempoRange(tempo)) return false;
  tempo = Math.round(tempo * 1000) / 1000;
  src.loopKind = info.kind;
  src.detectedBpm = tempo;
  src.detectedFirstBeat = 0;
  src.firstBeat = 0;
  if (src.bpm == null) src.bpm = tempo;
  return true;
}
