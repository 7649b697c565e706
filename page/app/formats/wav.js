// WAV writer: a 44-byte RIFF header and the little-endian sample data.
import { FORMATS } from './formats.js';
import { checkBits, checkFitsSizeFields, padByteCount, writeFourCC } from './chunks.js';
import { pcmByteCount, pcmBytes, pcmPieces } from './pcm.js';

const HEADER_BYTES = 44;
const FORMAT_PCM = 1;
const FORMAT_IEEE_FLOAT = 3;

// The sample data's size and its pad, for a file that a WAV can be.
function dataLayout(channels, bits) {
  checkBits('WAV', bits, FORMATS.wav.bits);
  const dataBytes = pcmByteCount(channels, bits);
  // The RIFF size counts everything after its own field: 36 header bytes, data and pad.
  checkFitsSizeFields('WAV', HEADER_BYTES - 8, dataBytes);
  return { dataBytes, pad: padByteCount(dataBytes) };
}

// Writes the header of a file of `channels` at `bits` into `bytes` (from 0); answers the pad
// bytes the data needs after it.
function writeHeader(bytes, channels, sampleRate, bits) {
  const channelCount = channels.length;
  const { dataBytes, pad } = dataLayout(channels, bits);
  const header = new DataView(bytes.buffer, bytes.byteOffset, HEADER_BYTES);
  writeFourCC(header, 0, 'RIFF');
  header.setUint32(4, 36 + dataBytes + pad, true);
  writeFourCC(header, 8, 'WAVE');
  writeFourCC(header, 12, 'fmt ');
  header.setUint32(16, 16, true);
  header.setUint16(20, bits === 32 ? FORMAT_IEEE_FLOAT : FORMAT_PCM, true);
  header.setUint16(22, channelCount, true);
  header.setUint32(24, sampleRate, true);
  header.setUint32(28, (sampleRate * channelCount * bits) / 8, true);
  header.setUint16(32, (channelCount * bits) / 8, true);
  header.setUint16(34, bits, true);
  writeFourCC(header, 36, 'data');
  header.setUint32(40, dataBytes, true);
  return pad;
}

// The whole file in one array: header, sample data and pad byte. `random` is the 16-bit dither's
// uniform source in [0, 1).
export function wavBytes(channels, sampleRate, bits, random) {
  const { pad } = dataLayout(channels, bits);
  const bytes = pcmBytes(channels, bits, true, random, HEADER_BYTES, pad);
  writeHeader(bytes, channels, sampleRate, bits);
  return bytes;
}

export function encodeWav(channels, sampleRate, bits, random) {
  return new Blob([wavBytes(channels, sampleRate, bits, random)], { type: FORMATS.wav.mime });
}

// The same file as wavBytes, as a header and then pieces of the sample data (and the pad byte).
export function* wavPieces(channels, sampleRate, bits, random) {
  const header = new Uint8Array(HEADER_BYTES);
  const pad = writeHeader(header, channels, sampleRate, bits);
  yield header;
  yield* pcmPieces(channels, bits, true, random);
  if (pad) yield new Uint8Array(pad);
}
