// Asking before unsaved changes would be dropped: save them, drop them or stay.
import { editor } from '../arrange/model.js';
import { askSaveChanges, inTurn } from './questions.js';
import { saveProject } from './project-save.js';

async function decideToLeave(reason) {
  if (!editor.unsaved) return true;
  const choice = await askSaveChanges(editor.projectName, reason);
  if (choice === 'cancel') return false;
  if (choice === 'discard') return true;
  return saveProject(false);
}

// One question at a time: a second ask (a close request while "Save changes…?" is open) waits
// for the open one's answer and then asks only if the changes are still unsaved.
export function okToLeave(reason) {
  return inTurn('leave', () => decideToLeave(reason));
}
