// The selected clips, copies of clips, and groups: clips that are selected and moved together.
import { hooks } from '../hooks.js';
import { afterEdit } from './edit.js';
import { newId } from './ids.js';
import { editor, state } from './model.js';
import { pushUndo } from './undo.js';

export function selectedClips() {
  return state.clips.filter((c) => editor.selection.has(c.id));
}

export function groupMembers(clip) {
  return clip.group ? state.clips.filter((c) => c.group === clip.group) : [clip];
}

// A shallow copy under a new id; point lists are shared, since they are only ever replaced.
export function copyClip(clip) {
  return { ...clip, id: newId('c') };
}

// Copies grouped with each other stay grouped with each other, apart from what they copy.
export function freshGroups(copies) {
  const renamed = new Map();
  for (const copy of copies) {
    if (!copy.group) continue;
    if (!renamed.has(copy.group)) renamed.set(copy.group, newId('g'));
    copy.group = renamed.get(copy.group);
  }
  return copies;
}

export function groupSelection() {
  const clips = selectedClips();
  if (clips.length < 2) {
    hooks.toast('Select two or more clips to group (Shift+click, or drag a box)');
    return;
  }
  pushUndo();
  const group = newId('g');
  for (const c of clips) c.group = group;
  afterEdit();
  hooks.toast(`Grouped ${clips.length} clips — they now move together (Ctrl+Alt+Shift+G ungroups)`);
}

export function ungroupSelection() {
  const groups = new Set(selectedClips().map((c) => c.group).filter(Boolean));
  if (!groups.size) {
    hooks.toast('No grouped clips selected');
    return;
  }
  pushUndo();
  for (const c of state.clips) if (groups.has(c.group)) delete c.group;
  afterEdit();
  hooks.toast('Ungrouped');
}

export function groupColor(id) {
  let h = 0;
  for (const ch of String(id)) h = (h * 31 + ch.charCodeAt(0)) % 360;
  return `hsl(${h}, 85%, 62%)`;
}
