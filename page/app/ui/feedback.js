// The two ways every feature tells the user something: a transient message strip and a status
// line made of keyed parts.
import { ui } from './ui.js';
import { $ } from './dom.js';

export const STATUS_SEPARATOR = ' · ';

export function toastDuration(msg, ms) {
  return ms || Math.min(10000, Math.max(2600, 45 * [...String(msg)].length));
}

// One message at a time: a new one takes over the strip and restarts its timer.
export function toast(msg, ms) {
  const el = $('#toast');
  el.textContent = msg;
  el.classList.add('show');
  clearTimeout(ui.toastTimer);
  ui.toastTimer = setTimeout(() => el.classList.remove('show'), toastDuration(msg, ms));
}

// Parts keep the place where their key was first set until the key is cleared.
export function setStatus(key, msg) {
  if (msg) ui.statusParts.set(key, String(msg));
  else ui.statusParts.delete(key);
  $('#status').textContent = [...ui.statusParts.values()].join(STATUS_SEPARATOR);
}
