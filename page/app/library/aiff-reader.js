// The page's own reader for uncompressed AIFF and AIFC, which a browser may not decode.
import { partsOfBytes, readFourCC, viewOf, walkChunks } from './chunk-reading.js';

const MIN_RATE = 3000;
const MAX_RATE = 384000;
const FLOAT_TYPES = { fl32: 4, FL32: 4, fl64: 8, FL64: 8 };

// The 80-bit extended float of the COMM chunk.
function extendedRate(view, offset) {
  const exponent = (view.getUint16(offset) & 0x7fff) - 16383;
  const mantissa = view.getUint32(offset + 2) * 2 ** 32 + view.getUint32(offset + 6);
  return mantissa * 2 ** (exponent - 63);
}

async function readHeader(view) {
  const header = { channels: 0, frames: 0, bits: 0, rate: 0, compression: 'NONE', audioStart: -1 };
  const isAifc = readFourCC(view, 8) === 'AIFC';
  await walkChunks(partsOfBytes(view), false, (id, data, size) => {
    if (id === 'COMM') {
      header.channels = view.getUint16(data);
      header.frames = view.getUint32(data + 2);
      header.bits = view.getUint16(data + 6);
      header.rate = extendedRate(view, data + 8);
      if (isAifc && size >= 22) header.compression = readFourCC(view, data + 18);
    } else if (id === 'SSND') {
      header.audioStart = data + 8 + view.getUint32(data);
    }
  });
  return header;
}

function sampleReader(view, compression, bytesPerSample) {
  if (Object.hasOwn(FLOAT_TYPES, compression)) {
    return bytesPerSample === 4 ? (at) => view.getFloat32(at) : (at) => view.getFloat64(at);
  }
  const little = compression === 'sowt';
  switch (bytesPerSample) {
    case 1:
      return (at) => view.getInt8(at) / 128;
    case 2:
      return (at) => view.getInt16(at, little) / 32768;
    case 3:
      return (at) => {
        const [low, high] = little ? [at, at + 2] : [at + 2, at];
        const value = (view.getUint8(high) << 16) | (view.getUint8(at + 1) << 8) | view.getUint8(low);
        return ((value << 8) >> 8) / 8388608;
      };
    case 4:
      return (at) => view.getInt32(at, little) / 2 ** 31;
    default:
      return null;
  }
}

// `bytes`: ArrayBuffer or typed array. `createBuffer(channels, frames, rate)` makes the decoded
// buffer (an AudioBuffer from the audio context). Null when the bytes are not an AIFF this
// reader takes, damaged headers included.
export async function decodeAiff(bytes, createBuffer) {
  const view = viewOf(bytes);
  if (view.byteLength < 12 || readFourCC(view, 0) !== 'FORM') return null;
  const type = readFourCC(view, 8);
  if (type !== 'AIFF' && type !== 'AIFC') return null;
  let header;
  try {
    header = await readHeader(view);
  } catch (error) {
    if (error instanceof RangeError) return null;
    throw error;
  }
  const { channels, bits, rate, compression, audioStart } = header;
  const known = compression === 'NONE' || compression === 'sowt' || Object.hasOwn(FLOAT_TYPES, compression);
  if (!(channels > 0 && header.frames > 0 && audioStart >= 0 && known)) return null;
  if (!(rate >= MIN_RATE && rate <= MAX_RATE)) return null;

  const bytesPerSample = FLOAT_TYPES[compression] ?? Math.ceil(bits / 8);
  const read = sampleReader(view, compression, bytesPerSample);
  if (!read) return null;
  const frameBytes = bytesPerSample * channels;
  const available = Math.max(0, Math.floor((view.byteLength - audioStart) / frameBytes));
  const frames = Math.min(header.frames, available);
  if (frames === 0) return null;

  const buffer = createBuffer(channels, frames, Math.round(rate));
  for (let c = 0; c < channels; c++) {
    const out = buffer.getChannelData(c);
    for (let i = 0, at = audioStart + c * bytesPerSample; i < frames; i++, at += frameBytes) out[i] = read(at);
  }
  return buffer;
}
