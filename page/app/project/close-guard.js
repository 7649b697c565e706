// Leaving with unsaved changes: the browser shows its own leave-page warning; in the desktop
// program the window's close request is refused at once and the save question asked, and the
// window goes only when the user agrees.
import { desktop } from '../../desktop.js';
import { editor } from '../arrange/model.js';
import { endAutosave } from './autosave.js';
import { okToLeave } from './save-before-leaving.js';

// One question however often the close button is pressed while it is open: the first request
// destroys the window when the answer allows it, the later ones only wait with it.
let asking = null;

async function agreeToClose() {
  if (!(await okToLeave('closing'))) return false;
  // "Don't Save" means the changes are not wanted: no copy of them is offered at the next start.
  endAutosave();
  return true;
}

export function installCloseGuard() {
  window.addEventListener('beforeunload', (event) => {
    if (!editor.unsaved) return;
    event.preventDefault();
    event.returnValue = '';
  });
  desktop?.onClose(() => editor.unsaved, () => {
    if (asking) return asking.then(() => false);
    asking = agreeToClose().finally(() => { asking = null; });
    return asking;
  });
}
