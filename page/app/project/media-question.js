// The project-folder dialog: whether songs are copied beside the project. Escape answers its
// Cancel.
import { $ } from '../ui/dom.js';
import { el } from '../ui/element.js';
import { ask } from './questions.js';

function buildDialog() {
  const buttons = el('div', { className: 'exbtns' }, [
    el('button', { id: 'mediaCancel', textContent: 'Cancel' }),
    el('button', { id: 'mediaNo' }),
    el('button', { id: 'mediaYes', className: 'primary' }),
  ]);
  $('#mediaDlg .help-card').replaceChildren(el('h2', { id: 'mediaTitle' }), el('p', { id: 'mediaText' }), buttons);
}

// Answers "copy" (the primary button), "no" or "cancel".
export function askMedia({ title, text, yes, no }) {
  if (!$('#mediaTitle')) buildDialog();
  return ask('#mediaDlg',
    { '#mediaCancel': 'cancel', '#mediaNo': 'no', '#mediaYes': 'copy' }, '#mediaYes', () => {
      $('#mediaTitle').textContent = title;
      $('#mediaText').textContent = text;
      $('#mediaYes').textContent = yes;
      $('#mediaNo').textContent = no;
    });
}
