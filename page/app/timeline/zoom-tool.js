// The temporary Zoom tool: drag a box to fill the view with it, click to zoom in, and the
// previous tool comes back either way.
import { hideMenu } from '../ui/menu.js';
import { editor } from '../arrange/model.js';
import { view } from '../ui/view.js';
import { $ } from '../ui/dom.js';
import { setZoom, zoomToBox } from './scroll-zoom.js';
import { setMouseTool } from './mouse-tool.js';
import { timelineCanvas } from '../ui/viewport.js';

const CLICK_ZOOM = 1.8;
const MIN_BOX_W = 5;

export function armZoomTool() {
  if (editor.tool === 'zoom') {
    setMouseTool(editor.zoomPreviousTool);
    return;
  }
  editor.zoomPreviousTool = editor.tool;
  setMouseTool('zoom');
}

export function leaveZoomTool() {
  if (editor.tool === 'zoom') setMouseTool(editor.zoomPreviousTool);
}

export function startZoomBox(e) {
  if (editor.tool !== 'zoom' || e.button !== 0) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  hideMenu();
  const canvas = timelineCanvas();
  const box = canvas.getBoundingClientRect();
  const at = (m) => ({
    x: Math.min(box.width, Math.max(0, m.clientX - box.left)),
    y: Math.min(box.height, Math.max(0, m.clientY - box.top)),
  });
  const start = at(e);
  let now = start;
  const marquee = $('#zoomMarquee');
  const rect = () => ({
    left: Math.min(start.x, now.x), top: Math.min(start.y, now.y),
    right: Math.max(start.x, now.x), bottom: Math.max(start.y, now.y),
  });
  const show = () => {
    const r = rect();
    Object.assign(marquee.style, { left: `${r.left}px`, top: `${r.top}px`, width: `${r.right - r.left}px`, height: `${r.bottom - r.top}px` });
    marquee.hidden = false;
  };
  const finish = () => {
    window.removeEventListener('mousemove', move);
    window.removeEventListener('mouseup', up);
    window.removeEventListener('keydown', key, true);
    window.removeEventListener('blur', cancel);
    marquee.hidden = true;
  };
  const move = (m) => {
    now = at(m);
    show();
  };
  const up = (m) => {
    now = at(m);
    finish();
    if (editor.tool !== 'zoom') return;
    const r = rect();
    if (r.right - r.left >= MIN_BOX_W) zoomToBox(r.left, r.top, r.right, r.bottom);
    else setZoom(view.pxPerBeat * CLICK_ZOOM, start.x);
    leaveZoomTool();
  };
  const cancel = () => {
    finish();
    leaveZoomTool();
  };
  const key = (k) => {
    if (k.key !== 'Escape') return;
    k.preventDefault();
    k.stopPropagation();
    cancel();
  };
  window.addEventListener('mousemove', move);
  window.addEventListener('mouseup', up);
  window.addEventListener('keydown', key, true);
  window.addEventListener('blur', cancel);
}

export function rulerZoomClick(e) {
  if (editor.tool !== 'zoom' || e.button !== 0) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  setZoom(view.pxPerBeat * CLICK_ZOOM, e.clientX - e.currentTarget.getBoundingClientRect().left);
  leaveZoomTool();
}
