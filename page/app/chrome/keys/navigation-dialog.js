// The dialog "Navigation and keyboard shortcuts": what Stop does, Follow, and every command's
// keys with Set key and Reset. Save checks the keys and stores them; a failed store puts the
// previous settings back and keeps the dialog open.
import { bindingsFor, eventCombo } from './combos.js';
import { FIELD_SYNTAX_ERROR, parseField, validateBindings } from './bindings-check.js';
import { navigationSettings, replaceNavigationSettings } from './navigation-record.js';
import { applyNavigationPreferences, navigationStore, persistNavigationSettings, writeLocalNavigation } from './navigation-store.js';
import { CONTEXT_TITLES, shortcutDefs } from './shortcut-defs.js';
import { updateNavigation } from '../../timeline/nav-toolbar.js';
import { toast } from '../../ui/feedback.js';
import { view } from '../../ui/view.js';
import { $ } from '../../ui/dom.js';
import { el } from '../../ui/element.js';
import { closesOn, hideOwning, showOwning } from '../../ui/key-owners.js';

const SET_KEY = 'Set key';
const fields = new Map(); // command id -> its text field

function buildForm() {
  const stop = el('select', { id: 'stopMode' }, [
    el('option', { value: 'return', textContent: 'Return to playback start' }),
    el('option', { value: 'stay', textContent: 'Leave cursor where playback stopped' }),
  ]);
  const form = el('form', { id: 'navigationForm' }, [
    el('h2', { textContent: 'Navigation and keyboard shortcuts' }),
    el('label', {}, ['When playback stops ', stop]),
    el('label', {}, [el('input', { type: 'checkbox', id: 'settingsFollow' }), ' Auto-scroll during playback (Follow)']),
    el('p', { className: 'muted', textContent: 'Set key captures a shortcut. You can also type alternatives separated by a semicolon (for example Ctrl+Left; Alt+Left). Clear a field to unassign it. Shift extends the time selection for movement commands.' }),
    el('p', { className: 'muted', textContent: 'Windows keeps Alt+Tab, Alt+F4, Ctrl+Esc and Ctrl+Alt+Delete. Windows-key combinations cannot be assigned. Ctrl+Alt can act as AltGr on some keyboard layouts; choose another combination if needed. Laptop function keys may need Fn. Text fields always keep their typing keys.' }),
    el('div', { className: 'shortcut-table' }, [
      el('table', {}, [
        el('thead', {}, [el('tr', {}, ['Command', 'Shortcut alternatives', 'Change'].map((t) => el('th', { textContent: t })))]),
        el('tbody', { id: 'shortcutRows' }),
      ]),
    ]),
    el('div', { id: 'shortcutError', className: 'error', attrs: { role: 'alert' } }),
    el('div', { id: 'settingsPath', className: 'muted' }),
    el('div', { className: 'buttons' }, [
      el('button', { type: 'button', id: 'navigationDefaults', textContent: 'Restore defaults' }),
      el('button', { type: 'button', id: 'navigationCancel', textContent: 'Cancel' }),
      el('button', { type: 'submit', className: 'primary', textContent: 'Save settings' }),
    ]),
  ]);
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    saveNavigationSettings();
  });
  form.querySelector('#navigationDefaults').addEventListener('click', restoreDefaults);
  form.querySelector('#navigationCancel').addEventListener('click', closeNavigationSettings);
  // Handled here, the key goes no further: the timeline's Escape must not also run.
  form.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    e.stopPropagation();
    closeNavigationSettings();
  });
  return form;
}

function setKeyButton(field) {
  const button = el('button', { type: 'button', textContent: SET_KEY });
  button.addEventListener('click', () => {
    button.textContent = 'Press keys…';
    button.focus();
  });
  button.addEventListener('keydown', (e) => {
    if (button.textContent === SET_KEY) return;
    e.preventDefault();
    e.stopPropagation();
    if (e.key === 'Escape') {
      button.textContent = SET_KEY;
      return;
    }
    const combo = eventCombo(e);
    if (!combo) return;
    field.value = combo;
    button.textContent = SET_KEY;
    field.focus();
  });
  button.addEventListener('blur', () => {
    button.textContent = SET_KEY;
  });
  return button;
}

function renderRows() {
  const body = $('#shortcutRows');
  body.replaceChildren();
  fields.clear();
  let context = null;
  for (const def of shortcutDefs) {
    if (def.context !== context) {
      context = def.context;
      body.append(el('tr', { className: 'context' }, [el('th', { colSpan: 3, textContent: CONTEXT_TITLES[context] })]));
    }
    const label = def.label + (def.extend ? ' (Shift extends)' : '');
    const field = el('input', { type: 'text', value: bindingsFor(def).join('; '), attrs: { 'aria-label': `${def.label} shortcuts`, 'data-command': def.id } });
    const reset = el('button', { type: 'button', textContent: 'Reset' });
    reset.addEventListener('click', () => {
      field.value = def.keys.join('; ');
    });
    fields.set(def.id, field);
    body.append(el('tr', {}, [el('td', { textContent: label }), el('td', {}, [field]), el('td', {}, [setKeyButton(field), reset])]));
  }
}

function card() {
  const holder = $('#navigationDlg .help-card');
  if (!holder.querySelector('#navigationForm')) holder.append(buildForm());
  return holder;
}

export function openNavigationSettings() {
  card();
  $('#stopMode').value = navigationSettings.stopMode === 'stay' ? 'stay' : 'return';
  $('#settingsFollow').checked = view.followPlayhead;
  $('#shortcutError').textContent = '';
  $('#settingsPath').textContent = navigationStore.pathText;
  renderRows();
  // While it is open no other shortcut runs.
  const keys = closesOn(closeNavigationSettings);
  showOwning($('#navigationDlg'), (e) => keys(e) || true);
  $('#stopMode').focus();
}

export function closeNavigationSettings() {
  hideOwning($('#navigationDlg'));
  $('#timeline')?.focus({ preventScroll: true });
}

function restoreDefaults() {
  for (const def of shortcutDefs) fields.get(def.id).value = def.keys.join('; ');
  $('#stopMode').value = 'return';
  $('#settingsFollow').checked = true;
}

export async function saveNavigationSettings() {
  const error = $('#shortcutError');
  const bindings = {};
  for (const def of shortcutDefs) {
    const field = fields.get(def.id);
    const combos = parseField(field.value);
    if (!combos) {
      error.textContent = FIELD_SYNTAX_ERROR;
      field.focus();
      return;
    }
    bindings[def.id] = combos;
  }
  const problem = validateBindings(bindings);
  if (problem) {
    error.textContent = problem;
    return;
  }
  const kept = structuredClone(navigationSettings);
  Object.assign(navigationSettings, { bindings, stopMode: $('#stopMode').value, follow: $('#settingsFollow').checked });
  applyNavigationPreferences();
  try {
    await persistNavigationSettings();
  } catch (err) {
    replaceNavigationSettings(kept);
    writeLocalNavigation();
    applyNavigationPreferences();
    error.textContent = `Could not save settings: ${err?.message ?? err}`;
    return;
  }
  closeNavigationSettings();
  updateNavigation();
  toast('Navigation and shortcuts saved.');
}
