// The top bar's edit, zoom, file and help buttons, and their greying out when they cannot act.
import { commands } from '../commands.js';
import { selectedClips } from '../arrange/groups.js';
import { editor } from '../arrange/model.js';
import { openExampleSong } from './example-song.js';
import { $ } from '../ui/dom.js';

// Each button runs its command by id.
const BUTTONS = {
  btnUndo: () => commands.undo(),
  btnRedo: () => commands.redo(),
  edCut: () => commands.cut(),
  edCopy: () => {
    commands.copy();
    updateEditTools();
  },
  edPaste: () => commands.paste(),
  edDup: () => commands.duplicate(),
  edDelete: () => commands.delete(),
  edSplitHere: () => commands.split(),
  edGroup: () => commands.group(),
  edUngroup: () => commands.ungroup(),
  btnZoomIn: () => commands.zoomIn(),
  btnZoomOut: () => commands.zoomOut(),
  btnNew: () => commands.newProject(),
  btnOpenProj: () => commands.open(),
  btnRecent: (e) => commands.openRecent(e.currentTarget.getBoundingClientRect()),
  btnSave: (e) => (e.shiftKey ? commands.saveAs() : commands.save()),
  btnSaveAs: () => commands.saveAs(),
  btnExport: () => commands.export(),
  btnFind: () => commands.find(),
  btnExample: () => openExampleSong(),
};

export function updateEditTools() {
  const picked = selectedClips();
  const none = picked.length === 0;
  const set = (id, disabled) => {
    const b = $('#' + id);
    if (b) b.disabled = disabled;
  };
  for (const id of ['fitSelection', 'edCut', 'edCopy', 'edDup', 'edDelete']) set(id, none);
  set('edPaste', !editor.clipboard);
  set('edGroup', picked.length < 2);
  set('edUngroup', !picked.some((c) => c.group));
}

export function wireToolbar() {
  for (const [id, run] of Object.entries(BUTTONS)) $('#' + id)?.addEventListener('click', run);
  updateEditTools();
}
