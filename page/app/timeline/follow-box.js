// F7 and the View menu flip the Follow box and fire its change, so the flag is stored.
import { $ } from '../ui/dom.js';

export function flipFollowBox() {
  const box = $('#navFollow');
  if (!box) return;
  box.checked = !box.checked;
  box.dispatchEvent(new Event('change'));
}
