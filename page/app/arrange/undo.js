// Undo and redo by whole snapshots: the arrangement plus the timing of every known source, each
// as JSON text so that nothing is shared between a snapshot and the live records. Snapshots
// whose timing text is equal share one string: with a large library it is most of a snapshot,
// and equal strings that are one string compare at once.
import { hooks } from '../hooks.js';
import { afterEdit } from './edit.js';
import { defaultMaster, editor, state } from './model.js';

export const UNDO_LIMIT = 300;
export const undoStack = [];
export const redoStack = [];

function timingText() {
  const src = [];
  for (const s of editor.sources.values()) {
    src.push([s.id, s.bpm, s.beatmatch, s.firstBeat, s.beatMap ?? null]);
  }
  return JSON.stringify(src);
}

function snapshot(neighbour) {
  const arrangement = JSON.stringify({
    bpm: state.bpm,
    tracks: state.tracks,
    clips: state.clips,
    tempos: state.tempos,
    markers: state.markers,
    regions: state.regions,
    master: state.master,
  });
  const timing = timingText();
  return { arrangement, timing: neighbour?.timing === timing ? neighbour.timing : timing };
}

export function pushUndo() {
  undoStack.push(snapshot(undoStack.at(-1)));
  if (undoStack.length > UNDO_LIMIT) undoStack.shift();
  redoStack.length = 0;
  if (!editor.unsaved) hooks.setDirty(true);
}

// Ignored while a mouse drag is under way: its step is taken back once the drag has ended.
function travel(from, to) {
  if (!from.length || editor.dragging) return;
  const target = from.pop();
  const current = snapshot(target);
  to.push(current);
  restoreSnapshot(target, current);
}

export const undo = () => travel(undoStack, redoStack);
export const redo = () => travel(redoStack, undoStack);

export function clearHistory() {
  undoStack.length = 0;
  redoStack.length = 0;
}

// Equal timing text means every source already has the timing the snapshot holds.
function restoreSnapshot(target, current) {
  const snap = JSON.parse(target.arrangement);
  hooks.setDirty(true);
  state.bpm = snap.bpm;
  state.tracks = snap.tracks;
  state.clips = snap.clips;
  state.tempos = snap.tempos || [];
  state.markers = snap.markers || [];
  state.regions = snap.regions || [];
  state.master = snap.master || defaultMaster();
  hooks.renderMasterControls();
  const timing = target.timing === current.timing ? [] : JSON.parse(target.timing);
  for (const [id, bpm, beatmatch, firstBeat, beatMap] of timing) {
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
  afterEdit();
}
