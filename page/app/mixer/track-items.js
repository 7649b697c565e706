// The track menu, for a header's right-click and the end of the empty-space menu.
import { headerOf, renderHeaders } from './track-headers.js';
import { openFx } from './fx-panel.js';
import { editor, state } from '../arrange/model.js';
import { actOn } from '../arrange/tracks.js';
import { commandItem } from '../commands.js';
import { showMenu } from '../ui/menu.js';

export function openTrackFx(track) {
  const header = headerOf(track);
  const button = header?.querySelector('.th-fx') ?? header;
  openFx(track, button);
}

export function trackMenuItems(track) {
  const count = actOn(track).length;
  const what = count > 1 ? `${count} tracks` : 'track';
  return [
    commandItem(`Duplicate ${what}`, 'duplicateTrack', track),
    commandItem(`Delete ${what}`, 'deleteTrack', track),
    commandItem('Add track below', 'addTrack', state.tracks.indexOf(track) + 1),
    '-',
    commandItem('Track effects (bass, treble, echo, reverb)…', 'trackFx', track),
    commandItem('Reset track height', 'resetTrackHeight', state.tracks.indexOf(track)),
  ];
}

// A header's right-click: a track outside the track selection becomes the selection.
export function openTrackMenu(track, x, y) {
  if (!editor.trackSel.has(track.id)) {
    editor.trackSel.clear();
    editor.trackSel.add(track.id);
  }
  editor.focusTrackId = track.id;
  renderHeaders();
  showMenu(x, y, trackMenuItems(track));
}
