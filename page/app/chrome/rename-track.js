// F2: the focused track's name field (the first track's when none is focused) becomes editable,
// focused and selected.
import { editor, state } from '../arrange/model.js';
import { headerOf } from './track-headers.js';

export function renameFocusedTrack() {
  const at = Math.max(0, state.tracks.findIndex((t) => t.id === editor.focusTrackId));
  const header = state.tracks[at] && headerOf(state.tracks[at]);
  const name = header?.querySelector('.name, input[type="text"], [contenteditable]');
  if (!name) return;
  if (name.tagName !== 'INPUT') name.contentEditable = 'true';
  name.focus();
  if (name.select) name.select();
  else window.getSelection()?.selectAllChildren(name);
}
