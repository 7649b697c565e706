// One undo step per slider gesture, taken when the gesture first changes something: a slide, a
// key press, or a double-click together with the presses that began it (the first of which may
// already have moved the thumb to where it was pressed).
import { pushUndo } from '../arrange/undo.js';

// The gesture under way: the control it began on and whether it has taken its step. A control
// that a re-render replaces between the presses of a double-click names itself by a `key` that
// the new element shares.
const gesture = { control: null, taken: false };

// The function a slider's change handlers call before they change anything.
export function sliderUndoStep(slider, key = slider) {
  // The second press of a double-click (detail 2) goes on with the first press's gesture.
  slider.addEventListener('mousedown', (event) => {
    if (event.detail < 2 || gesture.control !== key) Object.assign(gesture, { control: key, taken: false });
  });
  slider.addEventListener('keydown', () => Object.assign(gesture, { control: key, taken: false }));
  return () => {
    if (gesture.control === key && gesture.taken) return;
    Object.assign(gesture, { control: key, taken: true });
    pushUndo();
  };
}
