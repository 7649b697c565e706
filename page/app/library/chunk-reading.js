// Reading the chunk structure shared by RIFF and AIFF files: 4-character id, 32-bit size,
// data, and one pad byte after an odd size.

export function readFourCC(view, offset) {
  return String.fromCharCode(view.getUint8(offset), view.getUint8(offset + 1),
    view.getUint8(offset + 2), view.getUint8(offset + 3));
}

// Calls `visit(id, dataOffset, size)` for each chunk after the 12-byte form header while a whole
// chunk header fits, and answers the first result that is not undefined (else null). Reading
// past the end inside `visit` throws the DataView's RangeError, which callers take as a damaged
// header.
export function walkChunks(view, littleEndian, visit) {
  for (let offset = 12; offset + 8 <= view.byteLength;) {
    const size = view.getUint32(offset + 4, littleEndian);
    const found = visit(readFourCC(view, offset), offset + 8, size);
    if (found !== undefined) return found;
    offset += 8 + size + (size & 1);
  }
  return null;
}

export const viewOf = (bytes) =>
  bytes instanceof ArrayBuffer ? new DataView(bytes) : new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
