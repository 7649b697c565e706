// AIFF writer: FORM, COMM and SSND chunks in a 54-byte header, big-endian sample data.
import { FORMATS } from './formats.js';
import { checkBits, checkFitsSizeFields, padByteCount, writeFourCC } from './chunks.js';
import { pcmByteCount, pcmBytes, pcmPieces } from './pcm.js';

const HEADER_BYTES = 54;

// The sample rate as an 80-bit extended float: exponent, then a 64-bit mantissa with its
// integer bit explicit.
function writeExtended(view, offset, rate) {
  const exponent = Math.floor(Math.log2(rate));
  const mantissa = (rate / 2 ** exponent) * 2 ** 31;
  const high = Math.floor(mantissa);
  view.setUint16(offset, 16383 + exponent);
  view.setUint32(offset + 2, high);
  view.setUint32(offset + 6, Math.floor((mantissa - high) * 2 ** 32));
}

// The header of a file of `channels` at `bits`, and the pad bytes its data needs after it.
function aiffHeader(channels, sampleRate, bits) {
  checkBits('AIFF', bits, FORMATS.aiff.bits);
  const channelCount = channels.length;
  const frameCount = channels[0]?.length ?? 0;
  const dataBytes = pcmByteCount(channels, bits);
  // The FORM size counts everything after its own field: 46 header bytes, data and pad.
  checkFitsSizeFields('AIFF', HEADER_BYTES - 8, dataBytes);
  const pad = padByteCount(dataBytes);

  const header = new DataView(new ArrayBuffer(HEADER_BYTES));
  writeFourCC(header, 0, 'FORM');
  header.setUint32(4, 46 + dataBytes + pad);
  writeFourCC(header, 8, 'AIFF');
  writeFourCC(header, 12, 'COMM');
  header.setUint32(16, 18);
  header.setUint16(20, channelCount);
  header.setUint32(22, frameCount);
  header.setUint16(26, bits);
  writeExtended(header, 28, sampleRate);
  writeFourCC(header, 38, 'SSND');
  header.setUint32(42, 8 + dataBytes);
  header.setUint32(46, 0);
  header.setUint32(50, 0);
  return { header: new Uint8Array(header.buffer), pad };
}

// `random` is the 16-bit dither's uniform source in [0, 1).
export function encodeAiff(channels, sampleRate, bits, random) {
  const { header, pad } = aiffHeader(channels, sampleRate, bits);
  const parts = [header, pcmBytes(channels, bits, false, random)];
  if (pad) parts.push(new Uint8Array(pad));
  return new Blob(parts, { type: FORMATS.aiff.mime });
}

// The same file as encodeAiff, as a header and then pieces of the sample data (and the pad byte).
export function* aiffPieces(channels, sampleRate, bits, random) {
  const { header, pad } = aiffHeader(channels, sampleRate, bits);
  yield header;
  yield* pcmPieces(channels, bits, false, random);
  if (pad) yield new Uint8Array(pad);
}
