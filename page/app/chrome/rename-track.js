// F2: the focused track's name field (the first track's when none is focused) becomes editable,
// focused and selected.
import { editor, state } from '../arrange/model.js';
import { editName } from '../mixer/header-controls.js';
import { headerOf } from '../mixer/track-headers.js';

export function renameFocusedTrack() {
  const at = Math.max(0, state.tracks.findIndex((t) => t.id === editor.focusTrackId));
  const name = state.tracks[at] && headerOf(state.tracks[at])?.querySelector('.th-name');
  if (name) editName(name);
}
