// A move drag: the selected clips shift in time and across rows, copied first with Ctrl, Cmd or
// Alt; rows below the last track get tracks that go again when no longer needed.
import { hooks } from '../hooks.js';
import { copyClip, freshGroups, selectedClips } from '../arrange/groups.js';
import { editor, state } from '../arrange/model.js';
import { stripExt } from '../arrange/format.js';
import { clipLenBeats } from '../arrange/source-timing.js';
import { addTrack } from '../arrange/tracks.js';
import { view } from '../ui/view.js';
import { rowAt, trackIndex } from '../ui/geometry.js';
import { snapMove } from './snap-move.js';
import { updateScrollExtent } from './scroll-extent.js';

export function prepareMove(drag) {
  if (drag.copy) {
    const originals = selectedClips();
    const copies = freshGroups(originals.map(copyClip));
    state.clips.push(...copies);
    editor.selection.clear();
    for (const c of copies) editor.selection.add(c.id);
    drag.clip = copies[originals.indexOf(drag.clip)] ?? drag.clip;
  }
  drag.orig = selectedClips().map((clip) => ({ clip, start: clip.startBeat, row: trackIndex(clip.trackId) }));
  drag.movingIds = new Set(drag.orig.map((o) => o.clip.id));
  drag.baseCount = state.tracks.length;
  drag.autoTracks = [];
}

// A missing file has no name to give its track, which then gets the default name.
function newRowTrack(drag) {
  const src = editor.sources.get(drag.clip.sourceId);
  const track = addTrack(src?.name ? stripExt(src.name) : undefined);
  drag.autoTracks.push(track.id);
}

function fitTracks(drag, lowest) {
  const before = state.tracks.length;
  while (state.tracks.length - 1 < lowest) newRowTrack(drag);
  while (state.tracks.length > drag.baseCount && state.tracks.at(-1).id === drag.autoTracks.at(-1) && lowest < state.tracks.length - 1) {
    state.tracks.pop();
    drag.autoTracks.pop();
  }
  if (state.tracks.length !== before) {
    hooks.renderHeaders();
    updateScrollExtent();
  }
}

export function stepMove(drag, x, y, noSnap) {
  const pressed = drag.orig.find((o) => o.clip === drag.clip) ?? drag.orig[0];
  const desired = pressed.start + (x - drag.startX) / view.pxPerBeat;
  let shift = snapMove(desired, clipLenBeats(pressed.clip), drag.movingIds, noSnap) - pressed.start;
  shift = Math.max(shift, -Math.min(...drag.orig.map((o) => o.start)));
  const rows = drag.orig.map((o) => o.row);
  const top = Math.min(...rows);
  const rowShift = Math.min(Math.max(Math.max(0, rowAt(y)) - drag.startRow, -top), drag.baseCount - top);
  fitTracks(drag, Math.max(...rows) + rowShift);
  for (const o of drag.orig) {
    o.clip.startBeat = o.start + shift;
    o.clip.trackId = state.tracks[o.row + rowShift].id;
  }
}
