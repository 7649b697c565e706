// The start-up offer of the work a crashed run had not saved. The follow-up (opening the
// start-up file) waits until the question is settled.
import { desktop } from '../../desktop.js';
import { editor } from '../arrange/model.js';
import { toast } from '../ui/feedback.js';
import { autosave, autosaving, clearAutosave } from './autosave.js';
import { desktopHandle } from './file-saving.js';
import { loadProject } from './load.js';
import { askRecover } from './questions.js';
import { setDirty } from './unsaved.js';

export function recoveryText(entry, locale = undefined) {
  const clips = entry.data.project.clips;
  const n = Array.isArray(clips) ? clips.length : 0;
  const at = new Date(entry.at);
  const date = at.toLocaleDateString(locale);
  const time = at.toLocaleTimeString(locale, { hour: 'numeric', minute: '2-digit' });
  return `Sonavell didn't close properly last time. There are unsaved changes to \u201c${entry.name}\u201d ` +
    `(${n} ${n === 1 ? 'clip' : 'clips'}) from ${date} ${time}.`;
}

// Loading marks the project saved, which clears nothing yet: autosave is not ready. The
// recovered changes are still unsaved, so they are marked so and copied again at once.
async function recover(entry) {
  const handle = entry.path && desktop ? desktopHandle(entry.path) : null;
  let failure = null;
  try {
    await loadProject(entry.data, entry.name || 'Recovered', handle);
  } catch (error) {
    failure = error;
  }
  autosaving.autosaveReady = true;
  setDirty(true);
  autosave();
  toast(failure
    ? `Could not recover: ${failure?.message ?? failure}`
    : `Recovered \u201c${editor.projectName}\u201d \u2014 press Ctrl+S to save it`);
}

export async function offerRecovery(followUp) {
  const entry = autosaving.pendingRecovery;
  if (entry?.data?.project == null) {
    autosaving.autosaveReady = true;
    return followUp();
  }
  if ((await askRecover(recoveryText(entry))) === 'recover') {
    await recover(entry);
  } else {
    autosaving.autosaveReady = true;
    clearAutosave(false);
  }
  return followUp();
}
