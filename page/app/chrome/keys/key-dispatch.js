// The one key dispatcher. A pressed key is routed to the canonical event of its command (in the
// project, note editor or Beatmapper context), then the open dialogs take the keys they need
// and the project commands run. The web view's own shortcuts and context menu are kept away.
import { bmKey } from '../../beatmapper/dialog.js';
import { commands } from '../../commands.js';
import { hooks } from '../../hooks.js';
import { questions } from '../../project/questions.js';
import { neContextKey, neKeyDown } from '../../voice/note-editor.js';
import { keyName, matchCommand, virtualShortcut } from './combos.js';
import { closeNavigationSettings } from './navigation-dialog.js';
import { closeGoTo } from '../../timeline/go-to.js';
import { hideHelp } from './help.js';
import { isTextEntry } from '../../ui/text-entry.js';
import { $ } from '../../ui/dom.js';

const shown = (id) => {
  const el = $('#' + id);
  return !!el && !el.hidden;
};
const anyModal = () => [...document.querySelectorAll('.modal')].some((el) => !el.hidden);
const click = (id) => $('#' + id)?.click();

// Commands whose keys do nothing when held down (record through its canonical Ctrl+R).
const NO_REPEAT = new Set(['play', 'loop', 'marker', 'region', 'snap', 'record']);
const SLIDER_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'PageUp', 'PageDown']);
const CANCEL_BUTTONS = { stemsDlg: 'stCancel', voiceDlg: 'vcCancel', tuneDlg: 'atCancel', harmDlg: 'hmCancel', cleanDlg: 'clCancel' };
// Dialogs whose buttons hold no keys of their own: Escape closes them, and no key reaches the
// arrangement behind them (Delete would otherwise delete the selected clips).
const CLOSE_BUTTONS = { aboutDlg: 'abClose', locateDlg: 'locSkip' };

export function keyContext() {
  if (shown('noteDlg')) return 'notes';
  if (shown('bmDlg')) return 'beats';
  if (anyModal() || shown('help')) return 'modal';
  return 'project';
}

const mod = (e) => e.ctrlKey || e.metaKey;
const lower = (e) => String(e.key).toLowerCase();

// Keys every dialog state knows; true when one of them acted.
function globalKeys(e) {
  const key = lower(e);
  if (mod(e) && key === 's') (e.shiftKey ? commands.saveAs : commands.save)();
  else if (mod(e) && key === 'o') commands.open();
  else if (e.key === 'F1') commands.manual();
  else if (mod(e) && key === 'k') {
    if (!anyModal() && !shown('help')) commands.find();
  } else return false;
  e.preventDefault();
  return true;
}

// The branches of open dialogs; true when a dialog owns the key.
function dialogKeys(e) {
  const esc = e.key === 'Escape';
  if (shown('goToDlg')) {
    if (esc) closeGoTo();
    return true;
  }
  if (globalKeys(e)) return true;
  if (shown('saveDlg')) {
    if (esc) questions.saveChoice?.('cancel');
    return true;
  }
  if (shown('replaceDlg')) {
    if (esc) questions.replaceChoice?.('cancel');
    return true;
  }
  if (shown('recoverDlg')) return true;
  if (shown('mediaDlg')) {
    if (esc) click('mediaCancel');
    return true;
  }
  if (shown('bmDlg')) {
    bmKey(e);
    return true;
  }
  if (shown('help')) {
    if (esc || e.key === '?') hideHelp();
    return true;
  }
  if (shown('exportDlg')) {
    if (esc) $('#exportDlg').hidden = true;
    return true;
  }
  for (const [dialog, button] of Object.entries(CANCEL_BUTTONS)) {
    if (shown(dialog)) {
      if (esc) click(button);
      return true;
    }
  }
  if (shown('noteDlg')) {
    if (neKeyDown(e) || neContextKey(e)) e.preventDefault();
    return true;
  }
  if (shown('midiDlg')) {
    if (esc) click('midiClose');
    return true;
  }
  for (const [dialog, button] of Object.entries(CLOSE_BUTTONS)) {
    if (shown(dialog)) {
      if (esc) click(button);
      return true;
    }
  }
  // Its field takes the keys; with the focus elsewhere in it, Escape still closes it.
  if (shown('findDlg')) {
    if (esc) hooks.closeFind();
    return true;
  }
  return false;
}

// The project command a (routed or real) event's canonical combination names.
export function projectCommand(e) {
  const digit = /^(?:Digit|Numpad)(\d)$/.exec(e.code ?? '');
  let key = digit ? digit[1] : keyName(e.key);
  if (!key) return null;
  // A synthetic Shift+Less arrives as the shifted comma.
  if (e.shiftKey && key === 'Comma') key = 'Less';
  if (e.shiftKey && key === 'Period') key = 'Greater';
  const combo = [mod(e) && 'Ctrl', e.altKey && 'Alt', e.shiftKey && 'Shift', key].filter(Boolean).join('+');
  return matchCommand(combo, 'project', (def) => [def.keys[0]]);
}

function projectKeys(e) {
  const target = e.target;
  if (target?.type === 'range' && SLIDER_KEYS.has(e.key)) target.blur();
  const match = projectCommand(e);
  if (!match) return;
  if (e.repeat && NO_REPEAT.has(match.def.id)) {
    e.preventDefault();
    return;
  }
  const handled = commands[match.def.id](e, match.extended);
  if (handled !== false) e.preventDefault();
}

export function onKeyDown(real) {
  if (isTextEntry(real.target)) return;
  if (shown('navigationDlg')) {
    if (real.key === 'Escape') closeNavigationSettings();
    return;
  }
  const context = keyContext();
  const e = context === 'modal' ? real : virtualShortcut(real, context);
  if (!e) return;
  if (dialogKeys(e)) return;
  projectKeys(e);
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
