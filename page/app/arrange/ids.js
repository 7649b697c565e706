// One counter for every kind of id, so ids are unique across tracks, clips, groups and flags.
import { editor, state } from './model.js';

export function newId(prefix) {
  return prefix + editor.uid++;
}

// The number after an id's leading non-digits, or null when there is none or it is too large to
// count past exactly (a counter beyond the safe range would stop growing and repeat ids).
export function idNumber(id) {
  if (typeof id !== 'string' && typeof id !== 'number') return null;
  const match = /^\D*(\d+)/.exec(String(id));
  if (!match) return null;
  const value = Number(match[1]);
  return Number.isSafeInteger(value) && value < Number.MAX_SAFE_INTEGER ? value : null;
}

// After loading: the next id lies past every id of the arrangement, group ids included.
export function raiseUidPastLoaded() {
  let highest = Number.isSafeInteger(editor.uid) ? editor.uid : 1;
  const consider = (id) => {
    const value = idNumber(id);
    if (value !== null && value > highest) highest = value;
  };
  for (const list of [state.tracks, state.clips, state.tempos, state.markers, state.regions]) {
    for (const item of list) consider(item?.id);
  }
  for (const clip of state.clips) consider(clip?.group);
  editor.uid = highest + 1;
}
