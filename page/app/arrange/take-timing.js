// Where a recorded take lies, from audio-clock times: what the capture held before playback
// began, where its first heard frame sits on the timeline, and which loop passes it holds whole.
import { beatToSec, secToBeat } from './tempo-map.js';

const PASS_SLACK_S = 0.05;

// Sound scheduled for time H reaches the capture at H + latency: `recStart` is the scheduled time
// of what was heard when the first frame came in; `skip` the frames captured before playback's
// first segment at t0. A loop take (one with `passes`) begins with its first pass: `lead` frames
// of silence stand for what was heard before its first frame came in.
export function takeStart({ startAt, latency, t0, b0, passes }, rate) {
  const recStart = startAt - latency;
  const skip = Math.max(0, Math.round((t0 - recStart) * rate));
  const late = Math.max(0, recStart - t0);
  const lead = passes ? Math.round(late * rate) : 0;
  const startBeat = passes ? b0 : secToBeat(beatToSec(b0) + late);
  return { recStart, skip, lead, startBeat };
}

// The passes round the loop that lie whole in the buffer, with their offsets into it.
export function completePasses(passes, bufStart, loopSec, duration) {
  return passes
    .map((t) => t - bufStart)
    .filter((o) => o > -PASS_SLACK_S && o + loopSec <= duration + PASS_SLACK_S)
    .map((o) => Math.max(0, o));
}
