// Undo and redo by whole snapshots: the arrangement plus the timing of every known source, as
// JSON text so that nothing is shared between a snapshot and the live records.
import { hooks } from '../hooks.js';
import { afterEdit } from './edit.js';
import { defaultMaster, editor, state } from './model.js';

export const UNDO_LIMIT = 300;
export const undoStack = [];
export const redoStack = [];

// The sources' timing goes last, so that undo can tell from the text alone whether it changed
// and skip reading it back when it did not (with a large library it is most of the snapshot).
const TIMING_KEY = ',"src":';

function timingText() {
  const src = [];
  for (const s of editor.sources.values()) {
    src.push([s.id, s.bpm, s.beatmatch, s.firstBeat, s.beatMap ?? null]);
  }
  return JSON.stringify(src);
}

function snapshot() {
  const arrangement = JSON.stringify({
    bpm: state.bpm,
    tracks: state.tracks,
    clips: state.clips,
    tempos: state.tempos,
    markers: state.markers,
    regions: state.regions,
    master: state.master,
  });
  return arrangement.slice(0, -1) + TIMING_KEY + timingText() + '}';
}

// Nothing inside the timing list can read like its key: quotes inside its strings are escaped.
const timingStart = (text) => text.lastIndexOf(TIMING_KEY);

export function pushUndo() {
  undoStack.push(snapshot());
  if (undoStack.length > UNDO_LIMIT) undoStack.shift();
  redoStack.length = 0;
  if (!editor.unsaved) hooks.setDirty(true);
}

// Ignored while a mouse drag is under way: its step is taken back once the drag has ended.
export function undo() {
  if (!undoStack.length || editor.dragging) return;
  const current = snapshot();
  redoStack.push(current);
  restoreSnapshot(undoStack.pop(), current);
}

export function redo() {
  if (!redoStack.length || editor.dragging) return;
  const current = snapshot();
  undoStack.push(current);
  restoreSnapshot(redoStack.pop(), current);
}

export function clearHistory() {
  undoStack.length = 0;
  redoStack.length = 0;
}

// Equal timing text means every source already has the timing the snapshot holds.
function restoreSnapshot(text, current) {
  const at = timingStart(text);
  const timingSame = at >= 0 && text.slice(at) === current.slice(timingStart(current));
  const snap = JSON.parse(timingSame ? text.slice(0, at) + '}' : text);
  hooks.setDirty(true);
  state.bpm = snap.bpm;
  state.tracks = snap.tracks;
  state.clips = snap.clips;
  state.tempos = snap.tempos || [];
  state.markers = snap.markers || [];
  state.regions = snap.regions || [];
  state.master = snap.master || defaultMaster();
  hooks.renderMasterControls();
  for (const [id, bpm, beatmatch, firstBeat, beatMap] of timingSame ? [] : snap.src || []) {
    const source = editor.sources.get(id);
    if (!source) continue;
    source.bpm = bpm;
    source.beatmatch = beatmatch;
    source.firstBeat = firstBeat;
    source.beatMap = beatMap ?? null;
  }
  const clipIds = new Set(state.clips.map((c) => c.id));
  for (const id of editor.selection) if (!clipIds.has(id)) editor.selection.delete(id);
  hooks.showBpm(state.bpm);
  hooks.requestAllStretches();
  hooks.renderHeaders();
  hooks.renderFx();
  afterEdit();
}
