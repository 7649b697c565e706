// Byte arrays joined into one.
export function joinedBytes(arrays, byteCount = arrays.reduce((sum, array) => sum + array.byteLength, 0)) {
  const bytes = new Uint8Array(byteCount);
  let at = 0;
  for (const array of arrays) {
    bytes.set(array, at);
    at += array.byteLength;
  }
  return bytes;
}
