// The Tempo menu's stretch modes go through the top bar's stretch select and its own change
// handling.
import { $ } from '../ui/dom.js';

export function setStretchMode(mode) {
  const select = $('#stretchSelect');
  if (!select) return;
  select.value = mode;
  select.dispatchEvent(new Event('change'));
}
