// The mouse over the timeline without a button held: cursors and value tooltips by zone, the
// Split tool's preview, and double-clicks on edges, lines and points.
import { fmtDb, fmtPan } from '../ui/levels.js';
import { envHit } from './automation-lines.js';
import { deleteEnvPoint } from '../arrange/automation-points.js';
import { addClipPoint, removeClipPoint } from '../arrange/clip-points.js';
import { clipGainAt, clipPanAt } from '../arrange/envelopes.js';
import { editor } from '../arrange/model.js';
import { snap } from '../arrange/snapping.js';
import { view, redraw } from '../ui/view.js';
import { hitTest, localPos } from './hit-test.js';
import { laneEdgeAt, resetTrackHeight } from './track-resize.js';
import { hideGainTip, showTip } from './gain-tip.js';
import { timelineCanvas } from '../ui/viewport.js';

const ZONE_CURSORS = {
  fadein: 'ne-resize', fadeout: 'nw-resize', gain: 'ns-resize', pan: 'ns-resize', gainpt: 'move', panpt: 'move', left: 'ew-resize', right: 'ew-resize',
};

function zoneTip(hit) {
  const { clip, zone, pt, beat } = hit;
  const ending = ` · double-click to ${pt ? 'remove the point' : 'add a point'}`;
  if (zone === 'gain' || zone === 'gainpt') return `Gain: ${fmtDb(pt ? clip.gain * pt.v : clipGainAt(clip, beat))}${ending}`;
  if (zone === 'pan' || zone === 'panpt') return `Pan: ${fmtPan(pt ? pt.v : clipPanAt(clip, beat))}${ending}`;
  return null;
}

function setCursor(cursor) {
  const canvas = timelineCanvas();
  if (canvas.style.cursor !== cursor) canvas.style.cursor = cursor;
}

export function onTimelineHover(e) {
  if (view.drag) return;
  const { x, y } = localPos(e);
  view.hover = { x, y, alt: e.altKey };
  const edge = laneEdgeAt(y);
  if (edge !== view.resizeHover) {
    view.resizeHover = edge;
    redraw();
  }
  // The Hand and Zoom tools show their own cursors through the page's classes.
  const ownCursor = editor.tool === 'hand' || editor.tool === 'zoom';
  if (edge >= 0 || (editor.tool === 'select' && envHit(x, y))) {
    setCursor(ownCursor ? '' : edge >= 0 ? 'row-resize' : 'pointer');
    hideGainTip();
    return;
  }
  const hit = hitTest(x, y);
  const id = hit?.clip.id ?? null;
  if (id !== view.hoverClipId) {
    view.hoverClipId = id;
    redraw();
  }
  const tip = hit && editor.tool === 'select' ? zoneTip(hit) : null;
  if (tip) showTip(e, tip);
  else hideGainTip();
  if (ownCursor) setCursor('');
  else if (editor.tool === 'split') {
    setCursor(hit ? 'crosshair' : 'default');
    redraw();
  } else if (!hit) setCursor('default');
  else if (hit.zone === 'body') setCursor(e.ctrlKey || e.altKey ? 'copy' : 'grab');
  else setCursor(ZONE_CURSORS[hit.zone]);
}

export function onTimelineLeave() {
  view.hover = null;
  view.hoverClipId = null;
  view.resizeHover = -1;
  if (!view.drag) hideGainTip();
  redraw();
}

export function onTimelineDoubleClick(e) {
  const { x, y } = localPos(e);
  const edge = laneEdgeAt(y);
  if (edge >= 0) {
    resetTrackHeight(edge);
    return;
  }
  const env = envHit(x, y);
  if (env) {
    if (env.point) deleteEnvPoint(env);
    return;
  }
  const hit = hitTest(x, y);
  if (!hit) return;
  const key = hit.zone.startsWith('pan') ? 'panPts' : 'gainPts';
  if (hit.zone === 'gainpt' || hit.zone === 'panpt') removeClipPoint(hit.clip, key, hit.pt);
  else if (hit.zone === 'gain' || hit.zone === 'pan') addClipPoint(hit.clip, key, snap(hit.beat, e.altKey));
}
