// The take being recorded or saved, drawn on its track: a red span from where the take starts to
// the beat being heard, with the waveform captured so far.
import { fmtTime } from '../arrange/format.js';
import { CLIP_HEAD, editor } from '../arrange/model.js';
import { drawLiveWave } from './live-wave.js';
import { beatToSec, secToBeat } from '../arrange/tempo-map.js';
import { currentBeat } from '../audio/transport.js';
import { capturedSeconds } from '../audio/take-level.js';
import { takes } from '../audio/take-state.js';
import { beatToX, rowY, trackH, trackIndex } from '../ui/geometry.js';

const LANE_INSET = 3;
const LANE_SHRINK = 7;
const LABEL_X = 5;
const LABEL_Y = 12;
const LABEL_FONT = '600 11px Segoe UI';

// The span in beats: from the take's first heard frame to the beat heard now (or its saved end).
function takeSpan(take) {
  if (take.saving) {
    const from = take.saving.startBeat;
    return [from, secToBeat(beatToSec(from) + take.saving.seconds)];
  }
  const from = secToBeat(beatToSec(take.b0) + Math.max(0, take.startAt - take.latency - take.t0));
  return [from, editor.playing ? currentBeat() : from];
}

export function drawLiveTake(ctx, W, H) {
  const take = takes.rec ?? takes.savingTake;
  if (!take?.track || take.b0 == null || take.startAt == null) return;
  const row = trackIndex(take.track.id);
  if (row < 0) return;
  const top = rowY(row) + LANE_INSET;
  const laneH = trackH(row) - LANE_SHRINK;
  if (top > H || top + laneH < 0) return;
  const [from, to] = takeSpan(take);
  const x0 = Math.max(0, Math.floor(beatToX(from)));
  const x1 = Math.min(W, Math.ceil(beatToX(to)));
  if (x1 - x0 < 1) return;
  ctx.save();
  ctx.beginPath();
  ctx.rect(x0, top, x1 - x0, laneH);
  ctx.clip();
  ctx.fillStyle = 'rgba(224, 52, 74, 0.22)';
  ctx.fillRect(x0, top, x1 - x0, laneH);
  ctx.fillStyle = '#e0344a';
  ctx.fillRect(x0, top, x1 - x0, CLIP_HEAD);
  const waveTop = top + CLIP_HEAD;
  const half = (laneH - CLIP_HEAD) / 2;
  drawLiveWave(ctx, take, x0, x1, waveTop + half, half);
  const text = take.saving ? 'Saving the take…' : `● Recording  ${fmtTime(capturedSeconds(take), false)}`;
  ctx.font = LABEL_FONT;
  ctx.fillStyle = '#fff';
  ctx.fillText(text, x0 + LABEL_X, top + LABEL_Y);
  ctx.strokeStyle = '#ff5f6f';
  ctx.lineWidth = 1.5;
  ctx.strokeRect(x0, top, x1 - x0, laneH);
  ctx.restore();
}
