// The one key dispatcher. A pressed key goes first to the open dialogs and popups, the newest
// first (ui/key-owners.js), then, routed to the canonical event of its command, to the project
// commands. The web view's own shortcuts and context menu are kept away.
import { commands } from '../../commands.js';
import { keyOwners } from '../../ui/key-owners.js';
import { isTextEntry } from '../../ui/text-entry.js';
import { keyName, matchCommand, virtualShortcut } from './combos.js';

// Commands whose keys do nothing when held down (record through its canonical Ctrl+R).
const NO_REPEAT = new Set(['play', 'loop', 'marker', 'region', 'snap', 'record']);
const SLIDER_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'PageUp', 'PageDown']);
// The commands whose keys still work while a dialog is open that does not take them.
const OVER_DIALOGS = new Set(['save', 'saveAs', 'open', 'manual']);

const mod = (e) => e.ctrlKey || e.metaKey;
const lower = (e) => String(e.key).toLowerCase();

// The project command a (routed or real) event's canonical combination names.
function projectCommand(e) {
  const digit = /^(?:Digit|Numpad)(\d)$/.exec(e.code ?? '');
  let key = digit ? digit[1] : keyName(e.key);
  if (!key) return null;
  // A synthetic Shift+Less arrives as the shifted comma.
  if (e.shiftKey && key === 'Comma') key = 'Less';
  if (e.shiftKey && key === 'Period') key = 'Greater';
  const combo = [mod(e) && 'Ctrl', e.altKey && 'Alt', e.shiftKey && 'Shift', key].filter(Boolean).join('+');
  return matchCommand(combo, 'project', (def) => [def.keys[0]]);
}

function projectKeys(e, only = null) {
  const target = e.target;
  if (target?.type === 'range' && SLIDER_KEYS.has(e.key)) target.blur();
  const match = projectCommand(e);
  if (!match || (only && !only.has(match.def.id))) return;
  if (e.repeat && NO_REPEAT.has(match.def.id)) {
    e.preventDefault();
    return;
  }
  const handled = commands[match.def.id](e, match.extended);
  if (handled !== false) e.preventDefault();
}

// True when an open dialog or popup ends the key's road.
function ownersTake(real) {
  for (const owner of keyOwners()) {
    if (owner.context) {
      const e = virtualShortcut(real, owner.context);
      if (e) owner.keys(e);
      return true;
    }
    if (owner.keys(real)) return true;
    if (owner.modal) {
      const e = virtualShortcut(real, 'project');
      if (e) projectKeys(e, OVER_DIALOGS);
      return true;
    }
  }
  return false;
}

export function onKeyDown(real) {
  if (isTextEntry(real.target)) return;
  if (ownersTake(real)) return;
  const e = virtualShortcut(real, 'project');
  if (e) projectKeys(e);
}

// Saving, printing, reloading, finding and zooming the page itself never happen.
const WEB_VIEW_CHARS = new Set([...'spourfghjnde=-+']);
const WEB_VIEW_KEYS = new Set(['F3', 'F5', 'F7', 'F12']);

export function blockWebViewKeys(e) {
  const webViewCombo = (mod(e) && WEB_VIEW_CHARS.has(lower(e))) || WEB_VIEW_KEYS.has(e.key) || (e.altKey && (e.key === 'ArrowLeft' || e.key === 'ArrowRight'));
  if (webViewCombo) e.preventDefault();
}

function blockWebViewMenu(e) {
  if (!e.target?.closest?.('input, textarea')) e.preventDefault();
}

export function installKeyRouting() {
  window.addEventListener('keydown', blockWebViewKeys, true);
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('contextmenu', blockWebViewMenu);
}
