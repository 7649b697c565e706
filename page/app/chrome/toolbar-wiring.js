// The buttons of the top bar, the transport bar, the timeline's navigation bar and the library
// head, each running its command by id, and the edit buttons' greying out when they cannot act.
import { commands } from '../commands.js';
import { selectedClips } from '../arrange/groups.js';
import { editor } from '../arrange/model.js';
import { $ } from '../ui/dom.js';

const BUTTONS = {
  btnNew: 'newProject', btnOpenProj: 'open', btnSaveAs: 'saveAs', btnExport: 'export', btnFind: 'find', btnHelp: 'help',
  btnMidi: 'midi', btnExample: 'exampleSong', btnUndo: 'undo', btnRedo: 'redo',
  edCut: 'cut', edPaste: 'paste', edDup: 'duplicate', edDelete: 'delete', edSplitHere: 'split', edGroup: 'group', edUngroup: 'ungroup',
  toolSelect: 'selectTool', toolSplit: 'splitTool', zoomBox: 'zoomTool', navHand: 'hand', btnPanView: 'pan',
  btnLoop: 'loop', btnMetro: 'metronome', btnAddTrack: 'addTrack',
  btnHome: 'home', btnPrevEdit: 'previousEdit', btnPlay: 'play', btnStop: 'stop', btnNextEdit: 'nextEdit', btnEnd: 'end', btnRec: 'record',
  btnZoomIn: 'zoomIn', hZoomIn: 'zoomIn', btnZoomOut: 'zoomOut', hZoomOut: 'zoomOut', fitSong: 'fit', hFit: 'fit',
  fitSelection: 'fitSelection', fitLoop: 'fitLoop', backView: 'backView', resetView: 'resetView', timelineFocus: 'expand',
  tracksLarger: 'heightUp', vZoomIn: 'heightUp', tracksSmaller: 'heightDown', vZoomOut: 'heightDown', fitTracks: 'fitTracks', vFit: 'fitTracks',
  btnOpenFolder: 'openFolder', btnAddFiles: 'addFiles',
};

const under = (e) => e.currentTarget.getBoundingClientRect();

// Buttons that hand their command something of the press.
const PRESSES = {
  btnSave: (e) => (e.shiftKey ? commands.saveAs() : commands.save()),
  btnRecent: (e) => commands.openRecent(under(e)),
  btnRecIn: (e) => commands.chooseInput(under(e)),
  edCopy: () => {
    commands.copy();
    updateEditTools();
  },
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
  for (const [button, id] of Object.entries(BUTTONS)) $('#' + button)?.addEventListener('click', () => commands[id]());
  for (const [button, press] of Object.entries(PRESSES)) $('#' + button)?.addEventListener('click', press);
  updateEditTools();
}
