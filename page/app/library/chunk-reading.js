// Reading the chunk structure shared by RIFF and AIFF files: 4-character id, 32-bit size,
// data, and one pad byte after an odd size. A file is read through `readPart(offset, length)`,
// which answers a DataView of up to `length` bytes from `offset`, fewer where the file ends: a
// file on disk is walked by small reads that skip its audio.

export function readFourCC(view, offset) {
  return String.fromCharCode(view.getUint8(offset), view.getUint8(offset + 1),
    view.getUint8(offset + 2), view.getUint8(offset + 3));
}

export const viewOf = (bytes) =>
  bytes instanceof ArrayBuffer ? new DataView(bytes) : new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);

// `readPart` over bytes held in the page (an ArrayBuffer or a typed array), without copying.
export function partsOfBytes(bytes) {
  const whole = viewOf(bytes);
  return async (offset, length) => {
    const start = Math.min(offset, whole.byteLength);
    return new DataView(whole.buffer, whole.byteOffset + start, Math.min(length, whole.byteLength - start));
  };
}

// Calls `visit(id, dataOffset, size)` for each chunk after the 12-byte form header while a whole
// chunk header can be read, and answers the first result that is not undefined (else null).
// Reading past the end of a part inside `visit` throws the DataView's RangeError, which callers
// take as a damaged header.
export async function walkChunks(readPart, littleEndian, visit) {
  for (let offset = 12; ;) {
    const header = await readPart(offset, 8);
    if (header.byteLength < 8) return null;
    const size = header.getUint32(4, littleEndian);
    const found = await visit(readFourCC(header, 0), offset + 8, size);
    if (found !== undefined) return found;
    offset += 8 + size + (size & 1);
  }
}
