// Chunk helpers shared by the WAV and AIFF writers: four-character codes, pad bytes and the
// limits of their 32-bit size fields.

const MAX_CHUNK_FIELD = 0xffffffff;

export function writeFourCC(view, offset, text) {
  for (let i = 0; i < 4; i++) view.setUint8(offset + i, text.charCodeAt(i));
}

// Chunk data of odd size is followed by one pad byte, counted by the enclosing chunk.
export const padByteCount = (dataBytes) => dataBytes % 2;

// Refuses a file whose size fields would overflow, instead of writing a corrupt one.
export function checkFitsSizeFields(formatName, countedHeaderBytes, dataBytes) {
  if (countedHeaderBytes + dataBytes + padByteCount(dataBytes) > MAX_CHUNK_FIELD) {
    const gigabytes = (dataBytes / 2 ** 30).toFixed(1);
    throw new Error(`This audio needs ${gigabytes} GB, more than a ${formatName} file can hold (4 GB): ` +
      'export a shorter range, fewer channels or a lower bit depth');
  }
}

export function checkBits(formatName, bits, allowed) {
  if (!allowed.includes(bits)) throw new Error(`${formatName} is written with ${allowed.join(', ')} bits, not ${bits}`);
}
