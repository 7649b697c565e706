// A left press on the timeline: cursor, focus, the Split tool, selection, and the one drag that
// follows until release. A drag takes its undo step at its first real move; a plain click none.
import { hooks } from '../hooks.js';
import { hideMenu } from '../ui/menu.js';
import { envHit } from './automation-lines.js';
import { startEnvDrag } from './automation-drag.js';
import { activateLibRow } from '../library/library-panel.js';
import { splitAndSelectLeft } from '../arrange/clip-edits.js';
import { moveProjectCursor } from '../arrange/cursor.js';
import { afterEdit } from '../arrange/edit.js';
import { groupMembers } from '../arrange/groups.js';
import { newId } from '../arrange/ids.js';
import { editor, state } from '../arrange/model.js';
import { snap } from '../arrange/snapping.js';
import { pushUndo } from '../arrange/undo.js';
import { followDrag } from '../ui/drag.js';
import { toast } from '../ui/feedback.js';
import { view, redraw } from '../ui/view.js';
import { rowAt, xToBeat } from '../ui/geometry.js';
import { hitTest, localPos } from './hit-test.js';
import { laneEdgeAt, startTrackResize } from './track-resize.js';
import { timelineCanvas } from '../ui/viewport.js';
import { prepareMove, stepMove } from './drag-move.js';
import { prepareEdge, stepTrimLeft, stepTrimRight } from './drag-edges.js';
import { prepareLine, stepFade, stepGain, stepPan, stepPoint } from './drag-lines.js';
import { hideGainTip } from './gain-tip.js';
import { marqueeSelect } from './marquee.js';

const MARQUEE_THRESHOLD_PX = 4;
const DRAG_THRESHOLD_PX = 3;
const ZONE_DRAGS = { body: 'move', left: 'trim-left', right: 'trim-right' };

const PREPARE = {
  move: prepareMove,
  'trim-left': prepareEdge,
  'trim-right': prepareEdge,
};

const STEP = {
  marquee: (d, x, y) => marqueeSelect(d, x, y),
  move: (d, x, y, e, noSnap) => stepMove(d, x, y, noSnap),
  'trim-left': (d, x, y, e, noSnap) => stepTrimLeft(d, x, noSnap),
  'trim-right': (d, x, y, e, noSnap) => stepTrimRight(d, x, noSnap, e.shiftKey),
  fadein: (d, x) => stepFade(d, x),
  fadeout: (d, x) => stepFade(d, x),
  gain: (d, x, y, e) => stepGain(d, y, e),
  pan: (d, x, y, e) => stepPan(d, y, e),
  gainpt: (d, x, y, e, noSnap) => stepPoint(d, x, y, e, noSnap),
  panpt: (d, x, y, e, noSnap) => stepPoint(d, x, y, e, noSnap),
};

function onDragMove(e) {
  const drag = view.drag;
  if (!drag) return;
  const { x, y } = localPos(e);
  if (!drag.moved) {
    const threshold = drag.type === 'marquee' ? MARQUEE_THRESHOLD_PX : DRAG_THRESHOLD_PX;
    if (Math.abs(x - drag.startX) < threshold && Math.abs(y - drag.startY) < threshold) return;
    drag.moved = true;
    if (drag.type !== 'marquee') {
      pushUndo();
      (PREPARE[drag.type] ?? prepareLine)(drag);
    }
  }
  // A copy started with Alt keeps snapping although Alt stays held.
  STEP[drag.type](drag, x, y, e, e.altKey && !drag.altCopy);
  // The properties panel shows the selected clips and their source, which no drag changes: a
  // step that leaves what it shows of the clips as it was leaves the panel as it is.
  const shown = hooks.shownClipsKey();
  if (shown !== drag.shownKey) {
    drag.shownKey = shown;
    hooks.renderProps();
  }
  redraw();
}

function groupRepeats(drag) {
  const n = drag.repeats.length;
  const group = drag.clip.group || newId('g');
  for (const c of [drag.clip, ...drag.repeats]) {
    c.group = group;
    editor.selection.add(c.id);
  }
  toast(`Repeated ${n} more time${n > 1 ? 's' : ''} — grouped, so they move together`);
}

// Also reached when the window loses focus: the drag keeps what it did and its one undo step.
function onDragEnd() {
  const drag = view.drag;
  view.drag = null;
  if (!drag) return;
  if (drag.type === 'marquee') {
    if (!drag.moved && !drag.shift) editor.selection.clear();
    hooks.renderProps();
    redraw();
    return;
  }
  hideGainTip();
  if (drag.repeats?.length) groupRepeats(drag);
  if (drag.moved) afterEdit();
  else redraw();
}

function startDrag(drag) {
  view.drag = { moved: false, snapPlayhead: editor.playhead, ...drag };
  followDrag(onDragMove, onDragEnd);
}

function selectPressed(clip, shift) {
  const members = groupMembers(clip);
  const selected = editor.selection.has(clip.id);
  if (shift && selected) {
    for (const c of members) editor.selection.delete(c.id);
    return false;
  }
  if (shift) for (const c of members) editor.selection.add(c.id);
  else if (!selected) {
    editor.selection.clear();
    for (const c of members) editor.selection.add(c.id);
  }
  return true;
}

export function onTimelineMouseDown(e) {
  if (e.button !== 0) return;
  timelineCanvas().focus({ preventScroll: true });
  hideMenu();
  const { x, y } = localPos(e);
  const edge = laneEdgeAt(y);
  if (edge >= 0) {
    startTrackResize(edge, e.clientY);
    return;
  }
  moveProjectCursor(Math.max(0, snap(xToBeat(x), e.altKey)), e.shiftKey);
  const env = editor.tool === 'select' ? envHit(x, y) : null;
  if (env) {
    startEnvDrag(env, e, x, y);
    return;
  }
  const track = state.tracks[rowAt(y)];
  if (track && track.id !== editor.focusTrackId) {
    editor.focusTrackId = track.id;
    hooks.renderHeaders();
  }
  const hit = hitTest(x, y);
  if (hit && editor.tool === 'split') {
    splitAndSelectLeft(hit.clip, snap(hit.beat, e.altKey));
    return;
  }
  if (!hit) {
    startDrag({ type: 'marquee', startX: x, startY: y, x1: x, y1: y, base: e.shiftKey ? new Set(editor.selection) : new Set(), shift: e.shiftKey, alt: e.altKey });
    return;
  }
  const keep = selectPressed(hit.clip, e.shiftKey);
  activateLibRow(editor.sources.get(hit.clip.sourceId));
  hooks.renderProps();
  redraw();
  if (!keep) return;
  startDrag({
    type: ZONE_DRAGS[hit.zone] ?? hit.zone,
    startX: x,
    startY: y,
    clip: hit.clip,
    startRow: rowAt(y),
    pt: hit.pt,
    pressBeat: hit.beat,
    copy: e.ctrlKey || e.metaKey || e.altKey,
    altCopy: e.altKey && hit.zone === 'body',
  });
}
