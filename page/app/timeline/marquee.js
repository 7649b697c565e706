// Box selection: every clip, with its whole group, on the rows the box covers and overlapping its
// beat range, added to what was kept from before.
import { editor, state } from '../arrange/model.js';
import { groupMembers } from '../arrange/groups.js';
import { clipEnd } from '../arrange/source-timing.js';
import { rowAt, trackIndex, xToBeat } from '../ui/geometry.js';

export function marqueeSelect(drag, x, y) {
  drag.x1 = x;
  drag.y1 = y;
  const top = rowAt(Math.min(drag.startY, y));
  const bottom = rowAt(Math.max(drag.startY, y));
  const a = xToBeat(Math.min(drag.startX, x));
  const b = xToBeat(Math.max(drag.startX, x));
  editor.selection.clear();
  for (const id of drag.base) editor.selection.add(id);
  for (const clip of state.clips) {
    const row = trackIndex(clip.trackId);
    if (row < top || row > bottom || clip.startBeat >= b || clipEnd(clip) <= a) continue;
    for (const member of groupMembers(clip)) editor.selection.add(member.id);
  }
}
