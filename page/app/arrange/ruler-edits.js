// What the ruler's mouse changes: flags moved along the time axis, flags renamed or re-timed
// from the flag editor, and the time selection and loop region dragged out together.
import { hooks } from '../hooks.js';
import { afterEdit } from './edit.js';
import { editor, state } from './model.js';
import { clamp, round2, typedNumber } from './numbers.js';
import { gridSize, snap } from './snapping.js';
import { pushUndo } from './undo.js';

export const MIN_FLAG_BPM = 40;
export const MAX_FLAG_BPM = 300;
const STEP_WHEN_UNSNAPPED = 0.25;

// A tempo change never reaches the start tempo's beat 0.
export function flagMoveBeat(kind, mouseBeat, grab, noSnap) {
  const beat = Math.max(0, snap(mouseBeat - grab, noSnap));
  return kind === 'tempo' ? Math.max(gridSize() || STEP_WHEN_UNSNAPPED, beat) : beat;
}

// A region keeps its length.
export function placeFlag(kind, obj, beat) {
  if (kind === 'region') obj.endBeat += beat - obj.beat;
  obj.beat = beat;
}

export function renameFlag(obj, text) {
  const name = String(text).trim();
  if (name === obj.name) return false;
  pushUndo();
  obj.name = name;
  afterEdit();
  return true;
}

// An empty, zero or non-numeric entry, or the tempo as it was, changes nothing.
export function retimeFlag(kind, obj, text) {
  const typed = typedNumber(text);
  if (!Number.isFinite(typed) || typed === 0) return false;
  const bpm = clamp(round2(typed), MIN_FLAG_BPM, MAX_FLAG_BPM);
  if (bpm === (kind === 'tempo0' ? state.bpm : obj.bpm)) return false;
  pushUndo();
  if (kind === 'tempo0') {
    state.bpm = bpm;
    hooks.showBpm(bpm);
  } else obj.bpm = bpm;
  hooks.requestAllStretches();
  afterEdit();
  return true;
}

// The time selection and the loop region span the same beats; an empty span turns the loop off.
export function setRulerSpan(anchor, beat) {
  const start = Math.min(anchor, beat);
  const end = Math.max(anchor, beat);
  Object.assign(editor.timeSelection, { anchor, start, end });
  Object.assign(editor.loop, { start, end, on: end > start });
  hooks.showLoop(editor.loop.on);
  hooks.updateNavigation();
  hooks.redraw();
}
