// A stamped take laid on the audio clock by when its frames were heard. The platform answers,
// for a captured frame, which audio-context time was being heard when it was captured. Frames
// captured while playback stalled (the sink played silence and the context's time stood still)
// were heard over nothing: they are cut, so that what comes after lies where it was heard;
// where the context's time leapt ahead, silence takes the frames nobody heard. Smaller moves
// are the clocks' reading, not the sound's, and leave the frames in a row. The take's place
// comes from its last frame, long after playback began.
import { STAMP_SPAN } from './capture-stamps.js';

const CHECK_FRAMES = 4096;
const JUMP_S = 0.005;

// The frames at and after `at` in the chunks, and those before it.
function cutAt(chunks, at) {
  const before = [];
  const after = [];
  let pos = 0;
  for (const [L, R] of chunks) {
    const end = pos + L.length;
    if (end <= at) before.push([L, R]);
    else if (pos >= at) after.push([L, R]);
    else {
      before.push([L.subarray(0, at - pos), R.subarray(0, at - pos)]);
      after.push([L.subarray(at - pos), R.subarray(at - pos)]);
    }
    pos = end;
  }
  return [before, after];
}

const frameCount = (chunks) => chunks.reduce((sum, [L]) => sum + L.length, 0);

// { chunks, recStart }: the take's frames as heard and the context time heard at its first one,
// or null when the platform does not know when any of the checked frames was heard, or when the
// silence its times call for would make the take longer than `limit` frames.
// `heardAt(stamp)` answers for the frame stamped `stamp`.
export function placeByHeardTimes(chunks, first, rate, heardAt, limit) {
  const total = frameCount(chunks);
  if (!total) return null;
  const checks = [];
  for (let i = 0; i < total - 1; i += CHECK_FRAMES) checks.push(i);
  checks.push(total - 1);
  const heard = checks.map((i) => heardAt((first + i) % STAMP_SPAN));
  if (!heard.every(Number.isFinite)) return null;
  const jump = JUMP_S * rate;
  let room = limit - total;
  let out = [];
  let rest = chunks;
  let done = 0;
  for (let j = 1; j < checks.length; j++) {
    const off = Math.round((heard[j] - heard[j - 1]) * rate) - (checks[j] - checks[j - 1]);
    if (Math.abs(off) <= jump) continue;
    const [before, after] = cutAt(rest, checks[j] - done);
    [rest, done] = [after, checks[j]];
    for (const chunk of before) out.push(chunk);
    // the frames of a stall end where the heard time leapt back
    if (off < 0) {
      out = cutAt(out, Math.max(0, frameCount(out) + off))[0];
    } else {
      room -= off;
      if (room < 0) return null;
      out.push([new Float32Array(off), new Float32Array(off)]);
    }
  }
  for (const chunk of rest) out.push(chunk);
  return { chunks: out, recStart: heard.at(-1) - (frameCount(out) - 1) / rate };
}
