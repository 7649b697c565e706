// The shared reverbs' pass: every straight send pair convolved with its size's impulse into the
// same channels, every crossed pair into the other ones. One convolver over a long range renders
// slowly, so the range is cut into chunks rendered side by side, one context each; a chunk's
// reverb rings on for the impulse's length past it, and the chunks' outputs are added where they
// overlap, which the convolution being linear and time-invariant makes exact.
import { impulse } from '../audio/impulse.js';
import { renderHolding } from '../audio/offline-schedule.js';

const CHANNELS = 2;

// Makes the nodes of one send's chunk in `ctx` and returns them.
function convolve(ctx, mix, start, length, channel, ir, crossed) {
  const feed = new AudioBuffer({ numberOfChannels: CHANNELS, length, sampleRate: mix.sampleRate });
  for (let c = 0; c < CHANNELS; c++) feed.copyToChannel(mix.getChannelData(channel + c).subarray(start, start + length), c);
  const source = ctx.createBufferSource();
  source.buffer = feed;
  const conv = ctx.createConvolver();
  conv.buffer = ir;
  source.connect(conv);
  if (crossed) {
    const sides = ctx.createChannelSplitter(CHANNELS);
    const swapped = ctx.createChannelMerger(CHANNELS);
    conv.connect(sides);
    sides.connect(swapped, 0, 1);
    sides.connect(swapped, 1, 0);
    swapped.connect(ctx.destination);
    source.start(0);
    return [source, conv, sides, swapped];
  }
  conv.connect(ctx.destination);
  source.start(0);
  return [source, conv];
}

function addAt(out, part, start) {
  for (let c = 0; c < CHANNELS; c++) {
    const to = out.getChannelData(c);
    const from = part.getChannelData(c);
    for (let i = 0; i < from.length; i++) to[start + i] += from[i];
  }
}

// Adds the reverbs of the sends in `mix` (laid out as `layout` says) onto `out`, a stereo buffer
// of the same length, over at most `contexts` chunks, none shorter than the longest impulse.
export function addSharedReverbs(mix, layout, out, contexts) {
  const rate = mix.sampleRate;
  const frames = mix.length;
  // makes the impulses (kept per rate and size, the same buffers the tracks' own reverbs use)
  const maker = new OfflineAudioContext(CHANNELS, 1, rate);
  const irs = layout.sends.map((send) => impulse(maker, send.size));
  const ring = Math.max(...irs.map((ir) => ir.length));
  const chunk = Math.max(ring, Math.ceil(frames / contexts));
  const renders = [];
  for (let start = 0; start < frames; start += chunk) {
    const length = Math.min(chunk, frames - start);
    const ctx = new OfflineAudioContext(CHANNELS, Math.min(length + ring, frames - start), rate);
    const nodes = layout.sends.flatMap((send, i) => [
      ...convolve(ctx, mix, start, length, send.straight, irs[i], false),
      ...(send.crossed === null ? [] : convolve(ctx, mix, start, length, send.crossed, irs[i], true)),
    ]);
    renders.push(renderHolding(ctx, nodes).then((part) => addAt(out, part, start)));
  }
  return Promise.all(renders);
}
