// Whether the project has changes that are not in its file, shown in the title and the top
// bar, and asking before such changes would be dropped.
import { editor } from '../arrange/model.js';
import { clearAutosave } from './autosave.js';
import { $ } from '../ui/dom.js';
import { askSaveChanges, inTurn } from './questions.js';
import { saveProject } from './project-files.js';

export function setDirty(unsaved) {
  editor.unsaved = unsaved;
  document.title = `${unsaved ? '\u2022 ' : ''}${editor.projectName} \u2014 Sonavell`;
  const label = $('#projName');
  label.textContent = unsaved ? `${editor.projectName} \u2022` : editor.projectName;
  label.title = unsaved ? 'Unsaved changes (Ctrl+S to save)' : 'Saved';
  if (!unsaved) clearAutosave(false);
}

// The name the title and the top bar show, as a new project or an example gets it.
export function setProjectName(name) {
  editor.projectName = name;
  setDirty(editor.unsaved);
}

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
