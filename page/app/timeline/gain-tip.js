// The small tooltip beside the mouse that shows a gain or pan value while pointing or dragging.
import { fmtDb } from '../ui/levels.js';
import { $ } from '../ui/dom.js';

export function showTip(e, text) {
  const tip = $('#gainTip');
  tip.textContent = text;
  tip.style.left = `${e.clientX + 14}px`;
  tip.style.top = `${e.clientY + 16}px`;
  tip.hidden = false;
}

export function showGainTip(e, gain) {
  showTip(e, `Gain: ${fmtDb(gain)}`);
}

export function hideGainTip() {
  const tip = $('#gainTip');
  if (tip) tip.hidden = true;
}
