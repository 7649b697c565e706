// The project tempo field of the top bar.
import { setBpm } from '../arrange/placing.js';
import { $ } from '../ui/dom.js';

// "Set the project tempo…": the field takes the focus with its text selected.
export function focusTempoField() {
  const field = $('#bpmInput');
  field?.focus();
  field?.select();
}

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

export function wireTempoInput() {
  const field = $('#bpmInput');
  if (field) wireTempoField(field);
}
