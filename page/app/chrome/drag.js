// A mouse drag followed on the whole window, so it keeps going outside the element it began
// on; releasing the button or the window losing focus ends it.
export function followDrag(onMove, onEnd = () => {}) {
  const end = () => {
    window.removeEventListener('mousemove', onMove);
    window.removeEventListener('mouseup', end);
    window.removeEventListener('blur', end);
    onEnd();
  };
  window.addEventListener('mousemove', onMove);
  window.addEventListener('mouseup', end);
  window.addEventListener('blur', end);
}
