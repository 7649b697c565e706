// The arrangement's own controls on the page: Add track, the tempo field, and the transport
// bar's jumps.
import { jumpEdit, jumpTo } from '../arrange/cursor.js';
import { setBpm } from '../arrange/placing.js';
import { addTrackCommand } from '../arrange/tracks.js';
import { contentEnd } from '../ui/geometry.js';
import { $ } from '../ui/dom.js';

const ACTIONS = {
  btnAddTrack: () => addTrackCommand(),
  btnHome: () => jumpTo(0),
  btnPrevEdit: () => jumpEdit(-1),
  btnNextEdit: () => jumpEdit(1),
  btnEnd: () => jumpTo(contentEnd()),
};

export function wireEditButtons() {
  for (const [id, action] of Object.entries(ACTIONS)) $('#' + id)?.addEventListener('click', () => action());
  // The typed tempo goes to the tempo segment under the cursor.
  $('#bpmInput')?.addEventListener('change', (e) => setBpm(e.target.value));
}
