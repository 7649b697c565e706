// Finding what was heard in what was rendered: the recording is cut into sounding blocks at
// runs of silence (a dropout of a loaded machine is mostly heard as silence), and each block is
// looked up, sample for sample, in the render.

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

// Where a whole block of the recording sits in the render, or -1: every sample of both channels must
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

// A dropout can also skip ahead without a run of silence; such a block holds pieces of the
// render one after another. Each later piece is at least MIN_BLOCK frames long and starts past
// the end of the one before, and `seam` frames after each cut may differ. Answers the render
// position and length of each piece, or null when a piece is not in the render.
export function findPieces(recording, render, [start, end], from, { head = 0, tail = 0, seam = 0 } = {}) {
  const pieces = [];
  for (let at = start, skip = head; ; skip = seam) {
    const left = end - tail - at - skip;
    if (left < (pieces.length ? MIN_BLOCK : 1)) break;
    // A later piece starts past the end of the one before: the stream skipped ahead.
    const after = pieces.length ? from + skip + 1 : from;
    const found = findBlock(recording, render, [at, at + skip + Math.min(left, MIN_BLOCK)], after, { head: skip });
    if (found < 0) return null;
    const frames = skip + sameRun(recording, render, at + skip, found + skip, end - tail);
    pieces.push({ at: found, frames });
    at += frames;
    from = found + frames;
  }
  return pieces;
}

// How many frames from `rec` on in the recording (up to `recEnd`) equal the render from `ren` on.
function sameRun([recL, recR], [renL, renR], rec, ren, recEnd) {
  let n = 0;
  while (rec + n < recEnd && ren + n < renL.length && recL[rec + n] === renL[ren + n] && recR[rec + n] === renR[ren + n]) n++;
  return n;
}
