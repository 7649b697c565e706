// Magnetic snapping of a moved clip: the edges of other clips, the playhead and the start pull
// within 8 px, even with the grid off; otherwise the grid decides.
import { editor, state } from '../arrange/model.js';
import { snap } from '../arrange/snapping.js';
import { clipEnd } from '../arrange/source-timing.js';
import { view } from './view.js';

const MAGNET_PX = 8;

export function snapMove(desired, lenBeats, movingIds, noSnap) {
  if (noSnap) return desired;
  let bestDist = MAGNET_PX / view.pxPerBeat;
  let best = null;
  const tryCandidate = (beat) => {
    for (const start of [beat, beat - lenBeats]) {
      const dist = Math.abs(start - desired);
      if (dist < bestDist) {
        bestDist = dist;
        best = start;
      }
    }
  };
  tryCandidate(0);
  tryCandidate(view.drag?.snapPlayhead ?? editor.playhead);
  for (const clip of state.clips) {
    if (movingIds.has(clip.id)) continue;
    tryCandidate(clip.startBeat);
    tryCandidate(clipEnd(clip));
  }
  return best ?? snap(desired);
}
