// The ruler's mouse: flags found under the pointer, double-clicks that add or edit flags, the
// right-click menus, Alt-drags that move flags, and drags that set the time selection and loop.
import { seek } from '../audio/transport.js';
import { requestAllStretches } from '../library/stretch-queue.js';
import { moveProjectCursor } from '../arrange/cursor.js';
import { afterEdit } from '../arrange/edit.js';
import { addMarker, addTempo, deleteFlag, loopProjectRegion, selectProjectRegion, toggleRamp } from '../arrange/flag-edits.js';
import { editor } from '../arrange/model.js';
import { flagMoveBeat, placeFlag, setRulerSpan } from '../arrange/ruler-edits.js';
import { snap } from '../arrange/snapping.js';
import { pushUndo } from '../arrange/undo.js';
import { followDrag } from '../ui/drag.js';
import { hideMenu, showMenu } from '../ui/menu.js';
import { FLAGS_H, ROW_H, flagBoxes } from './flags.js';
import { editFlag } from './flag-editor.js';
import { xToBeat } from '../ui/geometry.js';
import { localPos } from './hit-test.js';
import { view, redraw } from '../ui/view.js';
import { rulerCanvas, timelineCanvas } from '../ui/viewport.js';

const MOVE_THRESHOLD_PX = 4;
const GRAB_LEFT_PX = 3;
const ROWS = ['marker', 'tempo', 'region'];

const rulerPos = (e) => localPos(e, rulerCanvas());
const beatUnder = (x, noSnap) => Math.max(0, snap(xToBeat(x), noSnap));

// The last box drawn wins, as it lies on top.
export function flagAt(x, y, boxes = flagBoxes()) {
  if (y < 0 || y >= FLAGS_H) return null;
  let found = null;
  for (const b of boxes) if (y >= b.y0 && y < b.y1 && x >= b.x0 - GRAB_LEFT_PX && x <= b.x1) found = b;
  return found;
}

const editTarget = (flag) => (flag.kind === 'tempo0' ? null : flag.obj);

export function onRulerDoubleClick(e) {
  const { x, y } = rulerPos(e);
  if (y < 0 || y >= FLAGS_H) return;
  const flag = flagAt(x, y);
  if (flag) {
    editFlag(flag.kind, editTarget(flag));
    return;
  }
  const row = ROWS[Math.floor(y / ROW_H)];
  if (row === 'marker') addMarker(beatUnder(x, e.altKey), true);
  else if (row === 'tempo') addTempo(xToBeat(x));
}

export function flagMenuItems(flag, beat) {
  const { kind, obj } = flag ?? {};
  switch (kind) {
    case 'region':
      return [
        { label: 'Select region', run: () => selectProjectRegion(obj) },
        { label: 'Loop this region', run: () => loopProjectRegion(obj) },
        { label: 'Rename region', run: () => editFlag('region', obj) },
        { label: 'Delete region', run: () => deleteFlag('region', obj) },
      ];
    case 'marker':
      return [
        { label: 'Rename marker', run: () => editFlag('marker', obj) },
        { label: 'Go to marker', run: () => seek(obj.beat) },
        { label: 'Delete marker', run: () => deleteFlag('marker', obj) },
      ];
    case 'tempo':
      return [
        { label: 'Change tempo…', run: () => editFlag('tempo', obj) },
        { label: 'Gradual change into this tempo', checked: !!obj.ramp, run: () => toggleRamp(obj) },
        '-',
        { label: 'Delete tempo change', run: () => deleteFlag('tempo', obj) },
      ];
    case 'tempo0':
      return [{ label: 'Change tempo…', run: () => editFlag('tempo0', null) }];
    default:
      return [
        { label: 'Add marker here', key: 'M', run: () => addMarker(beat, true) },
        { label: 'Add tempo change here', run: () => addTempo(beat) },
        { label: 'Add gradual tempo change here', run: () => addTempo(beat, true) },
      ];
  }
}

export function onRulerContextMenu(e) {
  e.preventDefault();
  const { x, y } = rulerPos(e);
  showMenu(e.clientX, e.clientY, flagMenuItems(flagAt(x, y), beatUnder(x, e.altKey)));
}

// The start tempo stays where it is; the cursor still jumps to it.
function startFlagMove(flag, x) {
  moveProjectCursor(flag.obj.beat);
  if (flag.kind === 'tempo0') return;
  const grab = xToBeat(x) - flag.obj.beat;
  let moved = false;
  followDrag((m) => {
    const at = rulerPos(m);
    if (!moved && Math.abs(at.x - x) < MOVE_THRESHOLD_PX) return;
    if (!moved) pushUndo();
    moved = true;
    placeFlag(flag.kind, flag.obj, flagMoveBeat(flag.kind, xToBeat(at.x), grab, m.altKey));
    redraw();
  }, () => {
    if (moved) {
      if (flag.kind === 'tempo') requestAllStretches();
      afterEdit();
    } else if (flag.kind === 'region') selectProjectRegion(flag.obj);
  });
}

function startRulerDrag(e, x) {
  const beat = beatUnder(x, e.altKey);
  const sel = editor.timeSelection;
  const anchor = e.shiftKey && sel.anchor != null ? sel.anchor : beat;
  moveProjectCursor(beat, e.shiftKey);
  let dragging = false;
  followDrag((m) => {
    const to = beatUnder(rulerPos(m).x, m.altKey);
    if (!dragging && Math.abs(to - beat) * view.pxPerBeat < MOVE_THRESHOLD_PX) return;
    dragging = true;
    setRulerSpan(anchor, to);
  }, () => {
    if (dragging) seek(editor.loop.start);
  });
}

export function onRulerMouseDown(e) {
  if (e.button !== 0) return;
  timelineCanvas().focus({ preventScroll: true });
  hideMenu();
  const { x, y } = rulerPos(e);
  const flag = e.altKey && !e.shiftKey ? flagAt(x, y) : null;
  if (flag) startFlagMove(flag, x);
  else startRulerDrag(e, x);
}

export function wireRulerMouse() {
  const ruler = rulerCanvas();
  ruler.addEventListener('mousedown', onRulerMouseDown);
  ruler.addEventListener('dblclick', onRulerDoubleClick);
  ruler.addEventListener('contextmenu', onRulerContextMenu);
}
