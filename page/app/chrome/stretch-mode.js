// The stretch mode: the top bar's select and the Tempo menu's entries, which go through the
// select's own change handling.
import { editor } from '../arrange/model.js';
import { requestAllStretches } from '../library/stretch-queue.js';
import { restartPlayback } from '../audio/transport.js';
import { renderProps } from './props.js';
import { $ } from '../ui/dom.js';
import { redraw } from '../ui/view.js';

function applyStretchMode(mode) {
  editor.stretchMode = mode;
  requestAllStretches();
  renderProps();
  redraw();
  if (editor.playing) restartPlayback();
}

export function setStretchMode(mode) {
  const select = $('#stretchSelect');
  if (!select) return;
  select.value = mode;
  select.dispatchEvent(new Event('change'));
}

export function wireStretchSelect() {
  const select = $('#stretchSelect');
  select?.addEventListener('change', () => {
    applyStretchMode(select.value);
    // Space and the other shortcuts go back to the editor.
    select.blur();
  });
}
