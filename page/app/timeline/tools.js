// The mouse tools and the two view switches of the toolbar: snapping and pan lines.
import { editor } from '../arrange/model.js';
import { $ } from '../ui/dom.js';
import { toast } from '../ui/feedback.js';
import { setMouseTool } from './mouse-tool.js';
import { redraw, view } from '../ui/view.js';

export { setMouseTool as setTool };

export function setSnapMode(mode) {
  editor.snapMode = mode;
  const box = $('#snapSelect');
  if (box) box.value = mode;
}

export function toggleSnap() {
  setSnapMode(editor.snapMode === 'off' ? 'beat' : 'off');
  toast(editor.snapMode === 'off' ? 'Snap off' : 'Snap to beat');
}

export function togglePanView() {
  view.clipPanView = !view.clipPanView;
  $('#btnPanView')?.classList.toggle('on', view.clipPanView);
  toast(view.clipPanView ? 'Showing clip pan lines (top = left, bottom = right) — P for gain lines' : 'Showing clip gain lines — P for pan lines');
  redraw();
}

export function wireTools() {
  const snapBox = $('#snapSelect');
  if (snapBox) {
    snapBox.title = 'Snap clips and cuts to the grid (F8 switches Off / Beat). Hold Alt while dragging to ignore snap.';
    snapBox.addEventListener('change', () => {
      setSnapMode(snapBox.value);
      snapBox.blur();
    });
  }
}
