// The inline box over a ruler flag in which a marker or region is named or a tempo typed.
// Enter or leaving the box confirms, Escape cancels; whichever comes first closes it.
import { fmtBpm } from '../arrange/format.js';
import { state } from '../arrange/model.js';
import { MAX_FLAG_BPM, MIN_FLAG_BPM, renameFlag, retimeFlag } from '../arrange/ruler-edits.js';
import { flagBoxes } from './flags.js';
import { rulerCanvas } from '../ui/viewport.js';

const PLACEHOLDERS = { marker: 'Marker name', region: 'Region name' };
const isTempo = (kind) => kind === 'tempo' || kind === 'tempo0';

function flagBox(kind, obj) {
  return flagBoxes().find((b) => b.kind === kind && (kind === 'tempo0' || b.obj === obj)) ?? null;
}

function fieldFor(kind, obj) {
  const input = document.createElement('input');
  input.className = 'flag-edit';
  if (isTempo(kind)) {
    Object.assign(input, { type: 'number', step: '0.01', min: String(MIN_FLAG_BPM), max: String(MAX_FLAG_BPM), placeholder: 'BPM' });
    input.value = fmtBpm(kind === 'tempo0' ? state.bpm : obj.bpm);
  } else {
    Object.assign(input, { type: 'text', placeholder: PLACEHOLDERS[kind] });
    input.value = obj.name ?? '';
  }
  return input;
}

export function editFlag(kind, obj) {
  const ruler = rulerCanvas().getBoundingClientRect();
  const box = flagBox(kind, obj);
  const input = fieldFor(kind, obj);
  input.style.left = `${ruler.left + Math.max(0, box?.x0 ?? 0)}px`;
  input.style.top = `${ruler.top + (box?.y0 ?? 0)}px`;
  let open = true;
  const finish = (confirm) => {
    if (!open) return;
    open = false;
    const text = input.value;
    input.remove();
    if (!confirm) return;
    if (isTempo(kind)) retimeFlag(kind, obj, text);
    else renameFlag(obj, text);
  };
  // The editor's shortcuts never see the box's keys.
  const own = (e) => e.stopPropagation();
  input.addEventListener('keyup', own);
  input.addEventListener('keypress', own);
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') {
      e.preventDefault();
      finish(true);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      finish(false);
    }
  });
  input.addEventListener('blur', () => finish(true));
  document.body.appendChild(input);
  input.focus();
  input.select();
  return input;
}
