// A mouse drag followed on the whole window, so it keeps going outside the element it began
// on; releasing the button or the window losing focus ends it. Undo waits while one is under way,
// so a drag's own undo step cannot be taken back halfway through.
import { editor } from '../arrange/model.js';

// The mouse cursor of a drag under way, over every element on the way (their own cursors, a
// header's grab hand say, give way); null ends it.
export function dragCursor(cursor) {
  document.body.style.cursor = cursor ?? '';
  document.body.classList.toggle('drag-cursor', cursor != null);
}

export function followDrag(onMove, onEnd = () => {}) {
  editor.dragging = true;
  const end = (e) => {
    editor.dragging = false;
    window.removeEventListener('mousemove', onMove);
    window.removeEventListener('mouseup', end);
    window.removeEventListener('blur', end);
    onEnd(e);
  };
  window.addEventListener('mousemove', onMove);
  window.addEventListener('mouseup', end);
  window.addEventListener('blur', end);
}
