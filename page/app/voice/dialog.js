// The voice tools' dialogs: a card filled once from markup and shown over the page, with the
// shared foot (info line, progress, Close and the tool's button) and the run around the tool.
import { closesOn, hideOwning, showOwning } from '../ui/key-owners.js';
import { toolProgress } from './progress.js';

export const byId = (id) => document.getElementById(id);
export const hideDialog = (id) => hideOwning(byId(id));
// Shown with its keys: by default Escape closes it, as its Close button does.
export const showDialog = (id, keys = closesOn(() => hideDialog(id)), options = {}) => showOwning(byId(id), keys, options);

// Fills the card on first use: `run` on the tool's button, Close hides it, `wire` adds the rest.
export function prepareDialog(id, prefix, markup, run, wire) {
  const card = byId(id).querySelector('.help-card');
  if (card.childElementCount) return;
  card.innerHTML = markup;
  byId(`${prefix}Go`).addEventListener('click', run);
  byId(`${prefix}Cancel`).addEventListener('click', () => hideDialog(id));
  wire?.();
}

export function toolFoot(prefix, goLabel) {
  return `<div id="${prefix}Info" class="vt-info"></div>
<div id="${prefix}BarWrap" class="vt-barwrap" hidden><div id="${prefix}Bar" class="vt-bar"></div></div>
<div id="${prefix}Progress" class="vt-progress"></div>
<div class="vt-buttons"><button id="${prefix}Cancel">Close</button><button id="${prefix}Go" class="primary">${goLabel}</button></div>`;
}

// One run of a dialog's tool: busy with its button disabled, the progress display under the
// status key, a failure shown after `failText` in the dialog.
export async function runTool(tool, { prefix, key, label, everyMs, failText }, work) {
  tool.busy = true;
  byId(`${prefix}Go`).disabled = true;
  const progress = toolProgress(byId(`${prefix}Bar`), byId(`${prefix}BarWrap`), byId(`${prefix}Progress`), key, label, everyMs);
  try {
    await work(progress);
  } catch (err) {
    byId(`${prefix}Progress`).textContent = `${failText}${err?.message ?? err}`;
  } finally {
    progress.stop();
    tool.busy = false;
    byId(`${prefix}Go`).disabled = false;
  }
}
