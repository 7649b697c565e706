// The project cursor: where playing is while playing, else the playhead.
import { hooks } from '../hooks.js';
import { editor } from '../arrange/model.js';
import { beatToX } from './geometry.js';
import { visibleWidth } from './viewport.js';

export function projectCursorBeat() {
  return editor.playing ? hooks.currentBeat() : editor.playhead;
}

// Zooming from the keyboard or buttons keeps the cursor in place when it is on screen.
export function playheadAnchor() {
  const width = visibleWidth();
  const x = beatToX(projectCursorBeat());
  return x >= 0 && x <= width ? x : width / 2;
}
