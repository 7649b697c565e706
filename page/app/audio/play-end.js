// Where playback stops by itself: once the beat heard reaches its end beat. A punch-in runs on
// until its take has captured what was heard at that beat, so that the take reaches past the
// punch range however late the input hands its sound over, but never longer than an input can
// be late.
import { beatToSec, secToBeat } from '../arrange/tempo-map.js';
import { MAX_LATENCY_S } from './capture-placement.js';
import { playback } from './playback.js';
import { heardUntil } from './take-live.js';
import { takes } from './take-state.js';

function punchHeardTo(take, endSec) {
  const heard = heardUntil(take);
  return heard != null && take.t0 != null && beatToSec(take.b0) + heard - take.t0 >= endSec;
}

export function playbackEnded(beat) {
  if (beat < playback.endBeat) return false;
  const take = takes.rec;
  if (!take?.punch) return true;
  const endSec = beatToSec(playback.endBeat);
  return punchHeardTo(take, endSec) || beat >= secToBeat(endSec + MAX_LATENCY_S);
}
