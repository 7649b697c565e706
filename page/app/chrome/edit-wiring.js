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

// The typed tempo goes to the tempo segment under the cursor. Enter confirms and Escape takes
// back what was typed; both leave the field, so that the next Space plays.
function wireTempoField(field) {
  let shown = field.value;
  field.addEventListener('focus', () => {
    shown = field.value;
  });
  field.addEventListener('change', () => setBpm(field.value));
  field.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' && e.key !== 'Escape') return;
    e.preventDefault();
    if (e.key === 'Escape') field.value = shown;
    field.blur();
  });
}

export function wireEditButtons() {
  for (const [id, action] of Object.entries(ACTIONS)) $('#' + id)?.addEventListener('click', () => action());
  const field = $('#bpmInput');
  if (field) wireTempoField(field);
}
