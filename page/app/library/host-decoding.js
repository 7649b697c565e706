// Decoding in the desktop program: the host decodes the file on disk, or a dropped file's bytes,
// and the page copies the result into its buffer a piece at a time, so that the web process
// holds that buffer and one piece, never the decoder's copies.
import { desktop } from '../../desktop.js';

const PIECE_FRAMES = 1 << 20;

export const hostDecodes = () => !!desktop;

async function copyInto(context, { id, channels, frames, sampleRate }) {
  let buffer;
  try {
    buffer = context.createBuffer(channels, frames, sampleRate);
  } catch (error) {
    desktop.dropDecoded(id).catch(() => {});
    throw error;
  }
  for (let start = 0; start < frames; start += PIECE_FRAMES) {
    const count = Math.min(PIECE_FRAMES, frames - start);
    const piece = await desktop.decodedPiece(id, start, count);
    for (let c = 0; c < channels; c++) buffer.copyToChannel(new Float32Array(piece, c * count * 4, count), c, start);
  }
  return buffer;
}

// A file on disk, by its path.
export async function decodeFileInHost(path, context) {
  return copyInto(context, await desktop.decodeAudio(path, context.sampleRate));
}

// Bytes in the page (a dropped file, audio made here), named for the messages.
export async function decodeBytesInHost(bytes, name, context) {
  return copyInto(context, await desktop.decodeAudioBytes(bytes, name, context.sampleRate));
}
