// The mix as an encoder takes it: slices of both channels, each a copy of its own (which the
// encoder gives back with releaseArrays once it is done with it), in order,
// from the channels as they are or from the last pass of a mastering plan run out of them (so
// that the mix stays as it was for a plan made again); and a cursor that hands out consecutive
// ranges of such a stream, one after another.
import { DSP } from '../../dsp.js';
import { releaseArrays } from '../formats/release.js';

// Frames a slice, at least: about 23 s at 44.1 kHz.
const SLICE_FRAMES = 1152 * 20 * 45;

function joined(pieces, frames) {
  return pieces[0].map((_, c) => {
    const channel = new Float32Array(frames);
    let at = 0;
    for (const piece of pieces) {
      channel.set(piece[c], at);
      at += piece[c].length;
    }
    return channel;
  });
}

function* channelSlices(channels) {
  const frames = channels[0].length;
  for (let at = 0; at < frames; at += SLICE_FRAMES) {
    yield channels.map((channel) => channel.slice(at, Math.min(frames, at + SLICE_FRAMES)));
  }
}

function* planSlices(channels, sampleRate, [gainDb, ceilingDbtp]) {
  let pieces = [];
  let frames = 0;
  for (const piece of DSP.masteringPassPieces(channels, sampleRate, gainDb, ceilingDbtp)) {
    pieces.push(piece);
    frames += piece[0].length;
    if (frames < SLICE_FRAMES) continue;
    const slice = joined(pieces, frames);
    releaseArrays(pieces.flat());
    yield slice;
    pieces = [];
    frames = 0;
  }
  if (!frames) return;
  const slice = joined(pieces, frames);
  releaseArrays(pieces.flat());
  yield slice;
}

// The slices of the mix, mastered by `plan` when it has a pass to run.
export const mixSlices = (channels, sampleRate, plan) =>
  (plan?.settings ? planSlices(channels, sampleRate, plan.settings) : channelSlices(channels));

// Hands out frames [from, to) of a stream of slices, range after range in order; the frames
// before a range's start are passed over. A slice cut at a range's edge is copied.
export class SliceCursor {
  constructor(slices) {
    this.slices = slices;
    this.at = 0;
    this.held = null;
  }

  *range(from, to) {
    while (this.at < to) {
      if (!this.held) {
        const next = this.slices.next();
        if (next.done) return;
        this.held = next.value;
      }
      const frames = this.held[0].length;
      const start = Math.max(0, from - this.at);
      const end = Math.min(frames, to - this.at);
      if (start === 0 && end === frames) {
        yield this.held;
      } else {
        if (end > start) yield this.held.map((channel) => channel.slice(start, end));
        if (end === frames) releaseArrays(this.held);
      }
      this.at += end;
      this.held = end < frames ? this.held.map((channel) => channel.subarray(end)) : null;
    }
  }

  // Ends the stream, giving back what it holds.
  close() {
    this.slices.return();
  }
}
