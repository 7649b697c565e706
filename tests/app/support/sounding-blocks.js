// Finding what was heard in what was rendered: the recording is cut into sounding blocks at
// runs of silence (a dropout of a loaded machine is heard as silence), and each block is looked
// up, sample for sample, in the render.

const MIN_GAP = 16;
const MIN_BLOCK = 256;

// [start, end) frame ranges of both channels together where sound is.
export function soundingBlocks([left, right]) {
  const blocks = [];
  let start = -1;
  let quiet = 0;
  for (let i = 0; i < left.length; i++) {
    const silent = left[i] === 0 && right[i] === 0;
    if (!silent) {
      if (start < 0) start = i;
      quiet = 0;
    } else if (start >= 0 && ++quiet >= MIN_GAP) {
      blocks.push([start, i - quiet + 1]);
      start = -1;
      quiet = 0;
    }
  }
  if (start >= 0) blocks.push([start, left.length - quiet]);
  return blocks.filter(([s, e]) => e - s >= MIN_BLOCK);
}

// Where a block of the recording sits in the render, or -1: every sample of both channels must
// be equal, except `head` frames at its start and `tail` frames at its end (a dropout's seams).
export function findBlock(recording, render, [start, end], from, { head = 0, tail = 0 } = {}) {
  const [recL, recR] = recording;
  const [renL, renR] = render;
  const key = start + head;
  const length = end - start - head - tail;
  for (let at = from; at + length <= renL.length; at++) {
    if (renL[at] !== recL[key] || renR[at] !== recR[key]) continue;
    let same = true;
    for (let i = 1; i < length && same; i++) same = renL[at + i] === recL[key + i] && renR[at + i] === recR[key + i];
    if (same) return at - head;
  }
  return -1;
}
