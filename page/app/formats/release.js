// Large buffers given back at once. The collector frees an unreachable buffer only when it runs,
// which may be long after an export has made several of the mix's size; a detached buffer's
// memory goes at once. Only for buffers nothing reads any more: a detached one reads as empty.

export function releaseArrays(arrays) {
  for (const array of arrays) array?.buffer?.transfer?.(0);
}

export function releaseBuffer(buffer) {
  releaseArrays(Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c)));
}
