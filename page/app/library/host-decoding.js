// Decoding in the desktop program: the host decodes the file on disk, or a dropped file's bytes,
// and the pieces of the result are read straight into the page's buffer, so that the web process
// holds that buffer and nothing more, never the decoder's copies.
import { desktop } from '../../desktop.js';

const PIECE_FRAMES = 1 << 20;
const PIECES_ON_THE_WAY = 3;

export const hostDecodes = () => !!desktop;

async function copyInto(context, { id, channels, frames, sampleRate }) {
  try {
    const buffer = context.createBuffer(channels, frames, sampleRate);
    const pieceCount = Math.ceil(frames / PIECE_FRAMES);
    let next = 0;
    // A few pieces on their way at once, so that their trips through the bridge overlap.
    const takePieces = async () => {
      for (let i = next++; i < pieceCount; i = next++) {
        const start = i * PIECE_FRAMES;
        const count = Math.min(PIECE_FRAMES, frames - start);
        const into = Array.from({ length: channels }, (_, c) => buffer.getChannelData(c).subarray(start, start + count));
        await desktop.decodedPiece(id, start, count, into);
      }
    };
    await Promise.all(Array.from({ length: PIECES_ON_THE_WAY }, takePieces));
    return buffer;
  } catch (error) {
    desktop.dropDecoded(id).catch(() => {});
    throw error;
  }
}

// A file on disk, by its path.
export async function decodeFileInHost(path, context) {
  return copyInto(context, await desktop.decodeAudio(path, context.sampleRate));
}

// Bytes in the page (a dropped file, audio made here), named for the messages.
export async function decodeBytesInHost(bytes, name, context) {
  return copyInto(context, await desktop.decodeAudioBytes(bytes, name, context.sampleRate));
}
