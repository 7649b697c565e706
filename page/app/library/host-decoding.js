// Decoding in the desktop program: the host decodes the file on disk, or a dropped file's bytes,
// and the pieces of the result are read straight into the page's buffer, so that the web process
// holds that buffer and nothing more, never the decoder's copies. Or, for audio only measured,
// the pieces are read one after the other and handed on, so that no whole buffer is made:
// making one of a song's length stalls the main thread for tens of milliseconds.
import { desktop } from '../../desktop.js';

const PIECE_FRAMES = 1 << 20;
const PIECES_ON_THE_WAY = 3;
// A piece read on the main thread in a few milliseconds.
const STREAM_PIECE_FRAMES = 1 << 18;

// The host's failure of a file answered before decoding that turned out longer or shorter than
// it states: asked again, it is answered once decoded.
const LENGTH_DIFFERS = "The file's audio is not as long as the file states";
const lengthDiffered = (error) => (error?.message ?? error) === LENGTH_DIFFERS;

export const hostDecodes = () => !!desktop;

// Lets the host's copy go when the page stops taking it.
async function dropOnFailure(id, taking) {
  try {
    return await taking();
  } catch (error) {
    desktop.dropDecoded(id).catch(() => {});
    throw error;
  }
}

// Reads the whole decoding into `buffer`, a few pieces on their way at once, so that their trips
// through the bridge overlap.
async function readInto(buffer, { id, channels, frames }) {
  const pieceCount = Math.ceil(frames / PIECE_FRAMES);
  let next = 0;
  const takePieces = async () => {
    for (let i = next++; i < pieceCount; i = next++) {
      const start = i * PIECE_FRAMES;
      const count = Math.min(PIECE_FRAMES, frames - start);
      const into = Array.from({ length: channels }, (_, c) => buffer.getChannelData(c).subarray(start, start + count));
      await desktop.decodedPiece(id, start, count, into);
    }
  };
  await Promise.all(Array.from({ length: PIECES_ON_THE_WAY }, takePieces));
}

function copyInto(context, shape) {
  return dropOnFailure(shape.id, async () => {
    const buffer = context.createBuffer(shape.channels, shape.frames, shape.sampleRate);
    await readInto(buffer, shape);
    return buffer;
  });
}

// The host's decoding of a file on disk, handed to `use`: asked again whole when the file turned
// out longer or shorter than it states.
async function decodingOf(path, rate, use) {
  try {
    return await use(await desktop.decodeAudio(path, rate));
  } catch (error) {
    if (!lengthDiffered(error)) throw error;
    return use(await desktop.decodeAudio(path, rate, true));
  }
}

// A file on disk, by its path.
export function decodeFileInHost(path, context) {
  return decodingOf(path, context.sampleRate, (shape) => copyInto(context, shape));
}

// Bytes in the page (a dropped file, audio made here), named for the messages.
export async function decodeBytesInHost(bytes, name, context) {
  return copyInto(context, await desktop.decodeAudioBytes(bytes, name, context.sampleRate));
}

// A file on disk at `rate`, handed on in order without a buffer for the whole: `opened(shape)`
// with its { channels, frames, sampleRate } first, then `take(piece)` for each piece, one typed
// array a channel, while the next piece is on its way. The arrays are read into again once
// `take` has settled, so the callee copies what it keeps. (Arrays the host has written into can
// never be moved to a worker, so new ones would only be copied again.) When `opened` answers a
// buffer instead, the whole goes into it as decodeFileInHost takes it, and `take` is not called.
// A file that turns out longer or shorter than it states is handed on again from its start:
// `opened` comes again, and what the callee made of the first pieces is to be let go.
export function streamFileFromHost(path, rate, hand) {
  return decodingOf(path, rate, (shape) => streamDecoding(shape, hand));
}

async function streamDecoding(shape, { opened, take }) {
  const { id, channels, frames } = shape;
  const arrays = () => Array.from({ length: channels }, () => new Float32Array(Math.min(STREAM_PIECE_FRAMES, frames)));
  let turns = null;
  const read = (i) => {
    const start = i * STREAM_PIECE_FRAMES;
    if (start >= frames) return null;
    const count = Math.min(STREAM_PIECE_FRAMES, frames - start);
    const into = turns[i % 2].map((array) => array.subarray(0, count));
    const reading = desktop.decodedPiece(id, start, count, into);
    reading.catch(() => {}); // seen where it is awaited; left unawaited only after a failure
    return reading;
  };
  return dropOnFailure(id, async () => {
    const buffer = await opened(shape);
    if (buffer) {
      await readInto(buffer, shape);
      return shape;
    }
    turns = [arrays(), arrays()];
    let ahead = read(0);
    for (let i = 0; ahead; i++) {
      const piece = await ahead;
      ahead = read(i + 1);
      await take(piece);
    }
    return shape;
  });
}
