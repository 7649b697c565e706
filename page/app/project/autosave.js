// Crash protection: while changes are unsaved the whole project is kept in local storage, every
// minute and whenever the page is hidden. Saving removes the copy, so one still there at the
// next start means the program did not close properly. Until the start-up recovery question is
// settled nothing is written or removed, so the copy found at start survives until the user
// has decided about it.
import { editor, state } from '../arrange/model.js';
import { toast } from '../ui/feedback.js';
import { projectData } from './document.js';

export const AUTOSAVE_KEY = 'corvessa:autosave';
export const AUTOSAVE_INTERVAL_MS = 60000;
const NO_ROOM = 'Autosave failed: there is no room to keep a copy \u2014 save the project to keep your changes';

// `pendingRecovery`: the entry found at start; `autosaveReady`: the recovery question is
// settled; `toldFull`: the user has heard that storage is full.
export const autosaving = { autosaveReady: false, pendingRecovery: null, toldFull: false, timer: null };

function readEntry() {
  try {
    const entry = JSON.parse(localStorage.getItem(AUTOSAVE_KEY));
    return entry !== null && typeof entry === 'object' ? entry : null;
  } catch {
    return null;
  }
}

const isStorageFull = (error) =>
  error?.name === 'QuotaExceededError' || error?.name === 'NS_ERROR_DOM_QUOTA_REACHED' || error?.code === 22;

export function autosave() {
  if (!autosaving.autosaveReady || !editor.unsaved) return;
  if (!state.clips.length && !state.tracks.length) return;
  const handle = editor.projectHandle;
  const entry = { at: Date.now(), name: editor.projectName, path: handle?.desktop ? handle.path : null, data: projectData() };
  try {
    localStorage.setItem(AUTOSAVE_KEY, JSON.stringify(entry));
  } catch (error) {
    // The copy is skipped; a full storage would leave the work unprotected unseen, so that is
    // said once.
    if (isStorageFull(error) && !autosaving.toldFull) {
      autosaving.toldFull = true;
      toast(NO_ROOM);
    }
  }
}

export function clearAutosave(force) {
  if (!autosaving.autosaveReady && !force) return;
  try {
    localStorage.removeItem(AUTOSAVE_KEY);
  } catch {
    // nothing to do about a storage that refuses
  }
}

// While the page loads: the entry of the last run is taken before anything can replace it.
export function startAutosave() {
  autosaving.pendingRecovery = readEntry();
  autosaving.timer = setInterval(autosave, AUTOSAVE_INTERVAL_MS);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') autosave();
  });
}

// The user agreed to close: the copy goes, and none is written while the page ends.
export function endAutosave() {
  autosaving.autosaveReady = false;
  clearInterval(autosaving.timer);
  clearAutosave(true);
}
