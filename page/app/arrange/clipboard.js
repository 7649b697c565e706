// The page's own clipboard of clips, and the commands that copy the selection in time: paste at
// the cursor, duplicate, repeat; with delete and select all.
import { hooks } from '../hooks.js';
import { moveProjectCursor, projectCursorBeat } from './cursor.js';
import { afterEdit, afterTrackEdit } from './edit.js';
import { copyClip, freshGroups, selectedClips } from './groups.js';
import { editor, state } from './model.js';
import { captureAttrs } from './paste-attributes.js';
import { clipEnd } from './source-timing.js';
import { addTrack } from './tracks.js';
import { pushUndo } from './undo.js';

const rowOf = (clip) => state.tracks.findIndex((t) => t.id === clip.trackId);
const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

export function copySelection() {
  const clips = selectedClips();
  if (!clips.length) return false;
  const first = Math.min(...clips.map((c) => c.startBeat));
  const top = Math.min(...clips.map(rowOf));
  editor.clipboard = clips.map((c) => ({ clip: { ...c }, rel: c.startBeat - first, row: rowOf(c) - top }));
  editor.copiedAttrs = captureAttrs(clips.find((c) => c.startBeat === first));
  hooks.toast(`Copied ${plural(clips.length, 'clip')}`);
  hooks.updateEditTools();
  return true;
}

export function deleteSelection() {
  if (!editor.selection.size) return;
  pushUndo();
  state.clips = state.clips.filter((c) => !editor.selection.has(c.id));
  editor.selection.clear();
  afterEdit();
}

export function cutSelection() {
  if (copySelection()) deleteSelection();
}

// Rows below the last track get new tracks, so a paste never loses a clip.
function trackAtRow(row) {
  while (state.tracks.length <= row) addTrack();
  return state.tracks[row];
}

export function paste() {
  const entries = editor.clipboard;
  if (!entries?.length) {
    hooks.toast('Nothing copied yet');
    return;
  }
  const at = projectCursorBeat();
  pushUndo();
  const base = Math.max(0, state.tracks.findIndex((t) => t.id === editor.focusTrackId));
  editor.selection.clear();
  const pasted = freshGroups(entries.map((e) => ({ ...copyClip(e.clip), trackId: trackAtRow(base + e.row).id, startBeat: at + e.rel })));
  for (const c of pasted) {
    state.clips.push(c);
    editor.selection.add(c.id);
  }
  if (!editor.playing) moveProjectCursor(Math.max(...pasted.map(clipEnd)));
  afterTrackEdit();
}

// The selection's length in time: from its earliest start to its latest end.
export function selectionSpan(clips) {
  return Math.max(...clips.map(clipEnd)) - Math.min(...clips.map((c) => c.startBeat));
}

const copiesAt = (clips, shift) => freshGroups(clips.map((c) => ({ ...copyClip(c), startBeat: c.startBeat + shift })));

export function duplicateSelection() {
  const clips = selectedClips();
  if (!clips.length) {
    hooks.toast('Select a clip to duplicate');
    return;
  }
  pushUndo();
  const copies = copiesAt(clips, selectionSpan(clips));
  state.clips.push(...copies);
  editor.selection.clear();
  for (const c of copies) editor.selection.add(c.id);
  afterEdit();
}

export function repeatSelection(times) {
  const clips = selectedClips();
  if (!clips.length) {
    hooks.toast('Select a clip to repeat');
    return;
  }
  pushUndo();
  const span = selectionSpan(clips);
  for (let k = 1; k < times; k++) state.clips.push(...copiesAt(clips, k * span));
  afterEdit();
  hooks.toast(`Repeated ${times} times — Ctrl+Z to undo`);
}

export function selectAll() {
  for (const c of state.clips) editor.selection.add(c.id);
  afterEdit();
}
