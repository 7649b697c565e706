// F2: the focused track's name field (the first track's when none is focused) becomes editable,
// focused and selected, its row scrolled into view first.
import { editor, state } from '../arrange/model.js';
import { editName } from '../mixer/header-controls.js';
import { headerOf } from '../mixer/track-headers.js';
import { revealTrackRow } from '../timeline/scroll-zoom.js';

export function renameFocusedTrack() {
  const at = Math.max(0, state.tracks.findIndex((t) => t.id === editor.focusTrackId));
  if (!state.tracks[at]) return;
  revealTrackRow(at);
  const name = headerOf(state.tracks[at])?.querySelector('.th-name');
  if (name) editName(name);
}
