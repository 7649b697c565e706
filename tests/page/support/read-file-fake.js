// The host's read_file as page tests fake it, over the files of `bytesOf(path)` (a Uint8Array,
// or undefined for a missing file): the whole file, or up to `length` bytes from `offset`, cut
// where the file ends. `reads` keeps each call's { path, offset, length, answered }.
export function fakeReadFile(bytesOf) {
  const reads = [];
  function answer({ path, offset, length }) {
    const bytes = bytesOf(path);
    if (!bytes) throw `Could not read ${path}: No such file or directory`;
    const part = offset === undefined ? bytes.slice() : bytes.slice(offset, offset + length);
    reads.push({ path, offset, length, answered: part.byteLength });
    return part.buffer;
  }
  return { answer, reads };
}
