// A running take as it comes in: its waveform, the latency that places it and how far it has
// been heard. Where the platform stamps the capture, the waveform is built from the blocks put
// right by their stamps (a block taken twice shown once, silence where frames never came), and
// the latency is measured by when the newest frame was heard, so that the take is drawn where it
// will land. A capture without stamps, or whose stamps or times cannot be true, is shown as it
// came and placed by the reported latency.
import { plausiblyHeard, takeLimit } from './capture-placement.js';
import { StampedChannel, STAMP_SPAN } from './capture-stamps.js';
import { addBlockLevels, freshLevels } from './take-level.js';

const LATENCY_STEP_S = 0.001;

// Feeds the kept frames of the left channel, with the right one's frames beside them, to the
// waveform; answers the loudest.
class LevelSink {
  constructor(take, rate) {
    this.take = take;
    this.rate = rate;
    this.right = null;
    this.loudest = 0;
  }

  frames(samples, from, to) {
    const loudest = addBlockLevels(this.take, samples.subarray(from, to), this.right.subarray(from, to), this.rate);
    this.loudest = Math.max(this.loudest, loudest);
  }

  silence(length) {
    const none = new Float32Array(length);
    addBlockLevels(this.take, none, none, this.rate);
  }
}

// The live state of a fresh take at `rate`. `heardAt(stamp)`, where the platform stamps what it
// captures, answers which audio time was heard when the frame stamped `stamp` was captured.
export const freshLive = (rate, heardAt) => ({ rate, heardAt, stamped: Boolean(heardAt), frames: 0, channel: null, sink: null });

// From now on the take is shown as it came; answers the newest block's loudest sample.
function showUnstamped(take) {
  take.live.stamped = false;
  take.latency = take.reportedLatency;
  Object.assign(take, freshLevels());
  let loudest = 0;
  for (const [L, R] of take.chunks) loudest = addBlockLevels(take, L, R, take.live.rate);
  return loudest;
}

const anySound = (samples) => samples.some((v) => v !== 0);

// The newest frame's heard time gives the latency of all before it, where it can be true. The
// drawing follows moves of a millisecond or more, not every reading of the clocks.
function measureLatency(take, now) {
  const { rate, heardAt, channel } = take.live;
  const last = channel.length - 1;
  const heard = heardAt((channel.first + last) % STAMP_SPAN);
  if (!Number.isFinite(heard) || !plausiblyHeard(heard - last / rate, heard, take.startAt, now)) return;
  const latency = take.startAt + last / rate - heard;
  if (Math.abs(latency - take.latency) >= LATENCY_STEP_S) take.latency = latency;
}

// Adds the block the take's chunks end with, which came in at audio time `now`; answers its
// loudest sample.
export function addLiveBlock(take, L, R, now) {
  const live = take.live;
  live.frames += L.length;
  if (!live.stamped) return addBlockLevels(take, L, R, live.rate);
  live.sink ??= new LevelSink(take, live.rate);
  live.channel ??= new StampedChannel(live.sink, Infinity);
  live.channel.limit = takeLimit(live.frames, now - take.startAt, live.rate);
  live.sink.right = R;
  live.sink.loudest = 0;
  live.channel.add(L);
  if (live.channel.broken || (live.channel.first == null && anySound(L))) return showUnstamped(take);
  if (live.channel.length) measureLatency(take, now);
  return live.sink.loudest;
}

// The audio time heard when the newest frame of the take was captured, or null before any.
export function heardUntil(take) {
  const { live } = take;
  const frames = live.stamped ? live.channel?.length ?? 0 : live.frames;
  if (take.startAt == null || !frames) return null;
  return take.startAt + (frames - 1) / live.rate - take.latency;
}
