// Tracks as whole objects: made, duplicated with their clips, deleted, moved and selected.
import { hooks } from '../hooks.js';
import { afterTrackEdit } from './edit.js';
import { defaultFx, fxOf } from './fx-record.js';
import { newId } from './ids.js';
import { editor, state, TRACK_COLORS } from './model.js';
import { pushUndo } from './undo.js';
import { copyClip, freshGroups } from './groups.js';

// Page-wide and never reset, so a new project does not start the colours over.
const colours = { next: 0 };

export const trackById = (id) => state.tracks.find((t) => t.id === id) ?? null;
export const focusedTrack = () => trackById(editor.focusTrackId);
export const anySolo = () => state.tracks.some((t) => t.solo);

export function addTrack(name, index = state.tracks.length) {
  const track = {
    id: newId('t'),
    name: name || `Track ${state.tracks.length + 1}`,
    color: TRACK_COLORS[colours.next++ % TRACK_COLORS.length],
    volume: 1,
    pan: 0,
    mute: false,
    solo: false,
    fx: defaultFx(),
  };
  state.tracks.splice(index, 0, track);
  return track;
}

// The tracks a header action applies to: the whole track selection when the track is part of one.
export function actOn(track) {
  if (editor.trackSel.size > 1 && editor.trackSel.has(track.id)) return state.tracks.filter((t) => editor.trackSel.has(t.id));
  return [track];
}

// The Add track button and the menus' "Add track" items: one undo step, the track focused.
export function addTrackCommand(index) {
  pushUndo();
  const track = addTrack(undefined, index);
  editor.focusTrackId = track.id;
  afterTrackEdit();
  return track;
}

const deepCopy = (value) => JSON.parse(JSON.stringify(value));

export function duplicateTrack(track) {
  const originals = actOn(track);
  pushUndo();
  let last = null;
  for (const from of originals) {
    const copy = addTrack(`${from.name} copy`, state.tracks.indexOf(from) + 1);
    Object.assign(copy, { volume: from.volume, pan: from.pan, mute: from.mute, solo: from.solo, fx: deepCopy(fxOf(from)) });
    if (from.env) copy.env = deepCopy(from.env);
    if ('envShow' in from) copy.envShow = from.envShow;
    if (from.height) copy.height = from.height;
    const clips = freshGroups(state.clips.filter((c) => c.trackId === from.id).map((c) => ({ ...copyClip(c), trackId: copy.id })));
    state.clips.push(...clips);
    last = copy;
  }
  editor.focusTrackId = last.id;
  afterTrackEdit();
}

export function deleteTrack(track) {
  const gone = new Set(actOn(track).map((t) => t.id));
  pushUndo();
  state.tracks = state.tracks.filter((t) => !gone.has(t.id));
  for (const c of state.clips) if (gone.has(c.trackId)) editor.selection.delete(c.id);
  state.clips = state.clips.filter((c) => !gone.has(c.trackId));
  for (const id of gone) editor.trackSel.delete(id);
  afterTrackEdit();
}

// The insertion index for a header dragged to y (relative to the header column): below the
// middle of a row inserts after it.
export function trackInsertIndex(y, rowTops) {
  const count = state.tracks.length;
  let row = 0;
  while (row < count - 1 && y >= rowTops[row + 1]) row++;
  const mid = (rowTops[row] + rowTops[row + 1]) / 2;
  return y > mid ? row + 1 : row;
}

// Moves one track to its drop place; dropping it where it is takes no undo step.
export function moveTrack(from, insertAt) {
  const to = insertAt > from ? insertAt - 1 : insertAt;
  if (to === from) return false;
  pushUndo();
  const [track] = state.tracks.splice(from, 1);
  state.tracks.splice(to, 0, track);
  afterTrackEdit();
  return true;
}

export function selectTrack(track, add = false) {
  const sel = editor.trackSel;
  if (!add) {
    sel.clear();
    sel.add(track.id);
  } else if (sel.has(track.id) && sel.size > 1) {
    sel.delete(track.id);
    for (const c of state.clips) if (c.trackId === track.id) editor.selection.delete(c.id);
  } else {
    if (!sel.size && focusedTrack()) sel.add(editor.focusTrackId);
    sel.add(track.id);
  }
  if (add) for (const c of state.clips) if (sel.has(c.trackId)) editor.selection.add(c.id);
  editor.focusTrackId = track.id;
  hooks.renderHeaders();
  hooks.renderProps();
  hooks.redraw();
}
