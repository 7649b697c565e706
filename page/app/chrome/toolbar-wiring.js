// The top bar's edit, zoom, file and help buttons, and their greying out when they cannot act.
import { hooks } from '../hooks.js';
import { selectedClips } from '../arrange/groups.js';
import { editor } from '../arrange/model.js';
import { openExampleSong } from './example-song.js';
import { keyActions } from './key-actions.js';
import { $ } from './dom.js';

const BUTTONS = {
  btnUndo: keyActions.undo,
  btnRedo: keyActions.redo,
  edCut: keyActions.cut,
  edCopy: () => {
    keyActions.copy();
    updateEditTools();
  },
  edPaste: keyActions.paste,
  edDup: keyActions.duplicate,
  edDelete: keyActions.delete,
  edSplitHere: keyActions.split,
  edGroup: keyActions.group,
  edUngroup: keyActions.ungroup,
  btnZoomIn: keyActions.zoomIn,
  btnZoomOut: keyActions.zoomOut,
  btnNew: () => hooks.newProject?.(),
  btnOpenProj: () => hooks.openProject?.(),
  btnRecent: (e) => hooks.openRecentMenu?.(e.currentTarget),
  btnSave: (e) => hooks.saveProject?.(e.shiftKey),
  btnSaveAs: () => hooks.saveProject?.(true),
  btnExport: () => hooks.openExport?.(),
  btnFind: keyActions.find,
  btnExample: () => openExampleSong(),
};

// Buttons of parts not on the page yet stay disabled until their hook is filled.
const LATER = { btnNew: 'newProject', btnOpenProj: 'openProject', btnRecent: 'openRecentMenu', btnSave: 'saveProject', btnSaveAs: 'saveProject', btnExport: 'openExport' };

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
  for (const [id, hook] of Object.entries(LATER)) set(id, !hooks[hook]);
}

export function wireToolbar() {
  for (const [id, run] of Object.entries(BUTTONS)) $('#' + id)?.addEventListener('click', run);
  updateEditTools();
}
