// The grid that clips, cuts and the cursor snap to.
import { editor, state } from './model.js';

export const SNAP_MODES = [
  { mode: 'bar', label: 'Bar' },
  { mode: 'beat', label: 'Beat' },
  { mode: 'half', label: '1/2 beat' },
  { mode: 'quarter', label: '1/4 beat' },
  { mode: 'off', label: 'Off' },
];

export function gridSize() {
  switch (editor.snapMode) {
    case 'bar':
      return state.beatsPerBar;
    case 'beat':
      return 1;
    case 'half':
      return 0.5;
    case 'quarter':
      return 0.25;
    default:
      return 0;
  }
}

export function snap(beat, noSnap) {
  const grid = gridSize();
  if (!grid || noSnap) return beat;
  return Math.round(beat / grid) * grid;
}
