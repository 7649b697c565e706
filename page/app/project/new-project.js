// New project: an empty arrangement in place of the current one, after the unsaved-changes
// question. Zoom, snap, stretch mode, metronome and the library stay as they are.
import { showBpm, showViewControls } from '../ui/frame-fields.js';
import { renderMasterControls } from '../audio/master-strip.js';
import { stopAndReturn } from '../audio/transport.js';
import { afterReplace } from '../arrange/edit.js';
import { defaultMaster, editor, state } from '../arrange/model.js';
import { clearHistory } from '../arrange/undo.js';
import { view } from '../ui/view.js';
import { forgetUnknownKeys } from './document.js';
import { okToLeave } from './save-before-leaving.js';
import { setDirty } from './unsaved.js';

const EMPTY_LOOP = { on: false, start: 0, end: 8 };

function emptyArrangement() {
  Object.assign(state, { bpm: 120, beatsPerBar: 4, tracks: [], clips: [], tempos: [], markers: [], regions: [], master: defaultMaster() });
  showBpm(state.bpm);
  view.viewHistory.length = 0;
  Object.assign(editor.timeSelection, { anchor: null, start: 0, end: 0 });
  renderMasterControls();
  Object.assign(editor.loop, EMPTY_LOOP);
  showViewControls();
  editor.selection.clear();
  editor.trackSel.clear();
  clearHistory();
  editor.playhead = 0;
  view.scrollX = 0;
  view.scrollY = 0;
  editor.focusTrackId = null;
}

export async function newProject() {
  if (!(await okToLeave('starting a new project'))) return false;
  if (editor.playing) stopAndReturn();
  emptyArrangement();
  Object.assign(editor, { projectName: 'Untitled', projectHandle: null, projectCopyMedia: false });
  editor.mediaDeclined.clear();
  forgetUnknownKeys();
  afterReplace();
  setDirty(false);
  return true;
}
