// Magnetic snapping of a moved clip: the edges of other clips, the playhead and the start pull
// within 8 px, even with the grid off; otherwise the grid decides.
import { editor, state } from '../arrange/model.js';
import { snap } from '../arrange/snapping.js';
import { clipEnd } from '../arrange/source-timing.js';
import { view } from '../ui/view.js';

const MAGNET_PX = 8;

// The beats that attract, found once per drag: nothing but the moving clips changes while one
// is under way, and a drag keeps its set of moving ids.
const magnetsOf = new WeakMap();

function magnets(movingIds) {
  let beats = magnetsOf.get(movingIds);
  if (!beats) {
    beats = [0, view.drag?.snapPlayhead ?? editor.playhead];
    for (const clip of state.clips) if (!movingIds.has(clip.id)) beats.push(clip.startBeat, clipEnd(clip));
    magnetsOf.set(movingIds, beats);
  }
  return beats;
}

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
  for (const beat of magnets(movingIds)) tryCandidate(beat);
  return best ?? snap(desired);
}
