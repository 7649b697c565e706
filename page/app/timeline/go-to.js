// The Go To dialog: the project cursor moved to a typed time or bar position.
import { hideMenu } from '../ui/menu.js';
import { jumpTo, projectCursorBeat } from '../arrange/cursor.js';
import { fmtBars, fmtTime } from '../arrange/format.js';
import { state } from '../arrange/model.js';
import { parseProjectPosition } from '../arrange/positions.js';
import { beatToSec } from '../arrange/tempo-map.js';
import { $ } from '../ui/dom.js';
import { closesOn, hideOwning, showOwning } from '../ui/key-owners.js';

const TIME_ERROR = 'Enter seconds, m:ss.mmm, or h:mm:ss.mmm (up to 7 days).';
export const goToError = (format) => (format === 'bars' ? `Enter bar.beat.ticks, for example 5.1.000. Beat must be 1–${state.beatsPerBar}.` : TIME_ERROR);

function fillPosition() {
  const beat = projectCursorBeat();
  const field = $('#goToPos');
  field.value = $('#goToFormat').value === 'bars' ? fmtBars(beat) : fmtTime(beatToSec(beat));
  field.focus();
  field.select();
}

export function openGoTo(extend = false) {
  hideMenu();
  $('#goToFormat').value = 'time';
  $('#goToExtend').checked = !!extend;
  $('#goToError').textContent = '';
  // While it is open no other shortcut runs; Enter goes to the typed position.
  const keys = closesOn(closeGoTo, () => $('#goToForm').requestSubmit());
  showOwning($('#goToDlg'), (e) => keys(e) || true);
  fillPosition();
}

export function closeGoTo() {
  hideOwning($('#goToDlg'));
  $('#goToPos').blur();
  $('#timeline').focus({ preventScroll: true });
}

function go(e) {
  e.preventDefault();
  const format = $('#goToFormat').value;
  const beat = parseProjectPosition($('#goToPos').value, format);
  if (beat == null) {
    $('#goToError').textContent = goToError(format);
    return;
  }
  jumpTo(beat, $('#goToExtend').checked);
  closeGoTo();
}

export function wireGoTo() {
  $('#goToForm').addEventListener('submit', go);
  $('#goToFormat').addEventListener('change', fillPosition);
  $('#goToCancel').addEventListener('click', closeGoTo);
  $('#goToDlg').addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    e.stopPropagation();
    closeGoTo();
  });
}
