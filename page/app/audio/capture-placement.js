// Where a take's capture lies on the audio clock, by when the platform says its frames were
// heard. Those answers are used only where they can be true: the capture put right by its stamps
// and laid by its heard times is no longer than the take ran (or than what came in), with room
// for what the hand-over held when it began; its first frame was not heard long before the
// capture began; its last one was heard by the stop. A capture without stamps, or whose stamps
// or times fail these, is left to the reported latency.
import { restoreCapture } from './capture-stamps.js';
import { placeByHeardTimes } from './heard-placement.js';

// Room for what the hand-over held when the take began.
const SLACK_S = 0.5;
// The longest a sound can take from being heard to reaching the capture.
export const MAX_LATENCY_S = 2;
// How far the clocks' readings may put a frame after the time it was heard by.
const TOLERANCE_S = 0.005;

const frameCount = (chunks) => chunks.reduce((sum, [L]) => sum + L.length, 0);

// The most frames a take may hold that captured `frames` while `seconds` went by.
export const takeLimit = (frames, seconds, rate) => Math.max(frames, Math.round(seconds * rate)) + Math.round(SLACK_S * rate);

// Whether a capture whose first block came in at `startAt` can have its first frame heard at
// `firstHeard` and its last at `lastHeard` by `now`. The first frame kept may have come after
// the first block (silence before it is dropped), so it may be heard after `startAt`.
export const plausiblyHeard = (firstHeard, lastHeard, startAt, now) =>
  startAt - firstHeard <= MAX_LATENCY_S && lastHeard <= now + TOLERANCE_S;

// { chunks, latency }: the take's `chunks` put right and the latency that places them, from
// `heardAt(stamp)`; null where they cannot be placed so. `startAt` is the audio time of the
// capture's first block, `stopTime` the audio time once its last came in.
export function placeByHeardAnswers({ chunks, startAt }, { rate, stopTime, heardAt }) {
  const limit = takeLimit(frameCount(chunks), stopTime - startAt, rate);
  const restored = restoreCapture(chunks, limit);
  const placed = restored && placeByHeardTimes(restored.chunks, restored.first, rate, heardAt, limit);
  if (!placed) return null;
  const lastHeard = placed.recStart + (frameCount(placed.chunks) - 1) / rate;
  if (!plausiblyHeard(placed.recStart, lastHeard, startAt, stopTime)) return null;
  return { chunks: placed.chunks, latency: startAt - placed.recStart };
}
