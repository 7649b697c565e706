// Capture stamps: where the platform marks every captured sample with its frame number on its
// own clock (frame f carries bit f % 32 of the word f / 32 in its lowest mantissa bit), each
// 128-frame block the audio context delivered tells which frames it holds. A block taken twice,
// silence put in where the hand-over ran dry, and frames that never came are then put right: the
// frames go where their numbers say, gaps are silent. Stamps that cannot be true (leaping back
// further than a repeated block, or claiming more frames missing than the take had time for)
// are broken, and the capture is left as it came.

export const BLOCK_FRAMES = 128;
const WORD_FRAMES = 32;
const WORD_SPAN = 2 ** 32;
// Frame numbers repeat after this many frames (2^32 words of 32).
export const STAMP_SPAN = WORD_SPAN * WORD_FRAMES;

const bitsOf = (samples) => new Uint32Array(samples.buffer, samples.byteOffset, samples.length);

function wordAt(bits, at) {
  let word = 0;
  for (let j = WORD_FRAMES - 1; j >= 0; j--) word = (word * 2) + (bits[at + j] & 1);
  return word;
}

// The frame number of the block's first frame if its first word starts `lead` frames in.
function stampWithLead(bits, from, lead) {
  const word = wordAt(bits, from + lead);
  if (wordAt(bits, from + lead + WORD_FRAMES) !== (word + 1) % WORD_SPAN) return null;
  if (wordAt(bits, from + lead + 2 * WORD_FRAMES) !== (word + 2) % WORD_SPAN) return null;
  return (word * WORD_FRAMES - lead + STAMP_SPAN) % STAMP_SPAN;
}

// The stamp of the block of `bits` at `from`, or null; `expected`, the likely stamp, is tried
// first.
function blockStamp(bits, from, expected = null) {
  if (expected != null) {
    const lead = (WORD_FRAMES - (expected % WORD_FRAMES)) % WORD_FRAMES;
    if (stampWithLead(bits, from, lead) === expected) return expected;
  }
  for (let lead = 0; lead < WORD_FRAMES; lead++) {
    const stamp = stampWithLead(bits, from, lead);
    if (stamp != null) return stamp;
  }
  return null;
}

// How far stamp `b` lies after stamp `a`, negative when before.
function framesBetween(a, b) {
  const ahead = (b - a + STAMP_SPAN) % STAMP_SPAN;
  return ahead < STAMP_SPAN / 2 ? ahead : ahead - STAMP_SPAN;
}

// A block is taken again now and then, never one from further back than this.
const REPEAT_FRAMES = 4 * BLOCK_FRAMES;

function silent(samples, from, to) {
  for (let i = from; i < to; i++) if (samples[i] !== 0) return false;
  return true;
}

// A channel's pieces in order: views of its captured arrays, and numbers for silent lengths.
class Pieces {
  constructor() {
    this.list = [];
    this.open = null;
  }

  // Frames `from` to `to` of `samples`; neighbouring ranges of one array make one piece.
  frames(samples, from, to) {
    if (this.open?.samples === samples && this.open.to === from) {
      this.open.to = to;
      return;
    }
    this.close();
    this.open = { samples, from, to };
  }

  silence(length) {
    this.close();
    this.list.push(length);
  }

  close() {
    if (this.open) this.list.push(this.open.samples.subarray(this.open.from, this.open.to));
    this.open = null;
  }

  done() {
    this.close();
    return this.list;
  }
}

// One channel's captured arrays read in order, each block put where its stamp says: the frames
// it keeps and the silence that stands for frames that never came go to `sink` (its `frames`
// and `silence`). `first` is the stamp of the first frame kept, `length` what has gone to the
// sink. Stamps that go back further than a repeated block, or claim more missing frames than
// `limit` leaves room for, are broken: nothing more is read.
export class StampedChannel {
  constructor(sink, limit) {
    this.sink = sink;
    this.limit = limit;
    this.first = null;
    this.next = null;
    this.length = 0;
    this.broken = false;
  }

  add(samples) {
    const bits = bitsOf(samples);
    for (let from = 0; from + BLOCK_FRAMES <= samples.length && !this.broken; from += BLOCK_FRAMES) this.block(samples, bits, from);
  }

  block(samples, bits, from) {
    const to = from + BLOCK_FRAMES;
    const stamp = blockStamp(bits, from, this.next);
    if (stamp == null) {
      // Silence put in where the hand-over ran dry holds no captured frame; any other block
      // without a stamp follows on.
      if (this.next == null || silent(samples, from, to)) return;
      this.put(0, samples, from, to);
      this.next = (this.next + BLOCK_FRAMES) % STAMP_SPAN;
      return;
    }
    if (this.next == null) this.first = this.next = stamp;
    const ahead = framesBetween(this.next, stamp);
    if (ahead < -REPEAT_FRAMES) this.broken = true;
    // a block taken again
    if (ahead <= -BLOCK_FRAMES) return;
    this.put(Math.max(0, ahead), samples, from - Math.min(0, ahead), to);
    this.next = (stamp + BLOCK_FRAMES) % STAMP_SPAN;
  }

  // `gap` frames of silence, then frames `from` to `to` of `samples`, unless the limit leaves
  // no room for them.
  put(gap, samples, from, to) {
    if (this.length + gap + to - from > this.limit) {
      this.broken = true;
      return;
    }
    if (gap > 0) this.sink.silence(gap);
    this.sink.frames(samples, from, to);
    this.length += gap + to - from;
  }
}

// One channel's captured arrays put right: { first, pieces } from the stamp `first` on, or null
// when no block carries a stamp or the stamps are broken.
function restoreChannel(arrays, limit) {
  const pieces = new Pieces();
  const channel = new StampedChannel(pieces, limit);
  for (const samples of arrays) channel.add(samples);
  return channel.first == null || channel.broken ? null : { first: channel.first, pieces: pieces.done() };
}

const pieceLength = (piece) => (typeof piece === 'number' ? piece : piece.length);

// A channel's pieces from frame `first` on, `length` frames long: frames before it are cut,
// silence goes where it has none.
function fitted({ first: from, pieces }, first, length) {
  const out = [];
  const put = (piece) => {
    if (pieceLength(piece) > 0) out.push(piece);
  };
  let skip = framesBetween(from, first);
  let room = length;
  if (skip < 0) {
    put(Math.min(-skip, room));
    room -= Math.min(-skip, room);
    skip = 0;
  }
  for (const piece of pieces) {
    if (room <= 0) break;
    const size = pieceLength(piece);
    if (skip >= size) {
      skip -= size;
      continue;
    }
    const n = Math.min(size - skip, room);
    put(typeof piece === 'number' ? n : piece.subarray(skip, skip + n));
    room -= n;
    skip = 0;
  }
  put(room);
  return out;
}

// Equal-length [left, right] chunks from two channels' pieces of one total length.
function zipped(left, right) {
  const chunks = [];
  const take = (pieces, size) => {
    const piece = pieces[0];
    if (pieceLength(piece) === size) pieces.shift();
    else pieces[0] = typeof piece === 'number' ? piece - size : piece.subarray(size);
    return typeof piece === 'number' ? new Float32Array(size) : piece.subarray(0, size);
  };
  while (left.length && right.length) {
    const size = Math.min(pieceLength(left[0]), pieceLength(right[0]));
    chunks.push([take(left, size), take(right, size)]);
  }
  return chunks;
}

// The capture put right by its stamps: { chunks, first } with `first` the stamp of its first
// frame, at most `limit` frames long, or null when a channel carries no stamps or broken ones.
// Each channel is put right on its own (the hand-over runs dry for one channel at a time); both
// start and end where the left one does.
export function restoreCapture(chunks, limit) {
  const [left, right] = [0, 1].map((channel) => restoreChannel(chunks.map((chunk) => chunk[channel]), limit));
  if (!left || !right) return null;
  const length = left.pieces.reduce((sum, piece) => sum + pieceLength(piece), 0);
  return { chunks: zipped(left.pieces, fitted(right, left.first, length)), first: left.first };
}
