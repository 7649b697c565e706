// Whether the project has changes that are not in its file, shown in the title and the top bar.
import { editor } from '../arrange/model.js';
import { clearAutosave } from './autosave.js';
import { $ } from '../ui/dom.js';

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
