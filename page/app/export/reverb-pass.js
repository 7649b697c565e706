// The shared reverbs' pass: every straight send pair convolved with its size's impulse into the
// same channels, every crossed pair into the other ones, by the DSP core's FFT convolution in
// workers. The range is cut in time into chunks convolved side by side; a chunk's reverb rings on
// for the impulse's length past it, and the chunks' outputs are added where they overlap, which
// the convolution being linear and time-invariant makes exact.
import { impulse } from '../audio/impulse.js';
import { convolverGain } from './convolver-gain.js';
import { releaseArrays } from '../formats/release.js';
import { convolveEach } from './reverb-workers.js';

const CHANNELS = 2;
const STRAIGHT = [0, 1];
const SWAPPED = [1, 0];

// Adds a chunk's reverb onto `out` from frame `start`, its channels into `into`, as far as `out` goes.
function addAt(out, channels, start, into) {
  channels.forEach((from, c) => {
    const to = out.getChannelData(into[c]);
    const count = Math.min(from.length, to.length - start);
    for (let i = 0; i < count; i++) to[start + i] += from[i];
  });
}

// Adds the reverbs of the sends in `mix` (laid out as `layout` says) onto `out`, a stereo buffer
// of the same length, over at most `workers` workers, in chunks none shorter than the longest
// impulse.
export function addSharedReverbs(mix, layout, out, workers) {
  const frames = mix.length;
  // makes the impulses (kept per rate and size, the same buffers the tracks' own reverbs use)
  const maker = new OfflineAudioContext(CHANNELS, 1, mix.sampleRate);
  const irs = layout.sends.map((send) => impulse(maker, send.size));
  const chunk = Math.max(...irs.map((ir) => ir.length), Math.ceil(frames / workers));
  const pieces = [];
  layout.sends.forEach((send, i) => {
    const taps = STRAIGHT.map((c) => irs[i].getChannelData(c));
    const scale = convolverGain(irs[i]);
    const pairs = [{ channel: send.straight, into: STRAIGHT }];
    if (send.crossed !== null) pairs.push({ channel: send.crossed, into: SWAPPED });
    for (const { channel, into } of pairs) {
      for (let start = 0; start < frames; start += chunk) {
        pieces.push({ channel, into, start, length: Math.min(chunk, frames - start), taps, scale });
      }
    }
  });
  const jobs = pieces.map((piece) => () => ({
    channels: STRAIGHT.map((c) => mix.getChannelData(piece.channel + c).slice(piece.start, piece.start + piece.length)),
    impulse: piece.taps,
    scale: piece.scale,
  }));
  return convolveEach(jobs, workers, (index, channels) => {
    addAt(out, channels, pieces[index].start, pieces[index].into);
    releaseArrays(channels);
  });
}
