// Key combinations as text ("Ctrl+Alt+Shift+G"): naming keys, reading events and typed text,
// the user's bindings, and the routing that turns a user's key into the canonical event of
// its command.
import { navigationSettings } from './navigation-record.js';
import { shortcutDefs } from './shortcut-defs.js';

export const keyNames = {
  ' ': 'Space', '+': 'Plus', '-': 'Minus', '=': 'Equal', '_': 'Underscore', '[': 'BracketLeft',
  ']': 'BracketRight', '{': 'BraceLeft', '}': 'BraceRight', ',': 'Comma', '.': 'Period',
  '<': 'Less', '>': 'Greater', '?': 'Question',
};

export const keyAliases = {
  left: 'ArrowLeft', right: 'ArrowRight', up: 'ArrowUp', down: 'ArrowDown', esc: 'Escape',
  del: 'Delete', spacebar: 'Space', '←': 'ArrowLeft', '→': 'ArrowRight', '↑': 'ArrowUp',
  '↓': 'ArrowDown', '−': 'Minus',
};

const NAMED_KEYS = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown', 'Escape', 'Delete', 'Backspace', 'Enter', 'Tab', 'Insert'];
const BY_LOWER_NAME = new Map([...Object.values(keyNames), ...NAMED_KEYS].map((name) => [name.toLowerCase(), name]));
// The character a canonical key name stands for in a synthetic event; Less and Greater are
// the shifted comma and period.
const CHAR_OF_NAME = { ...Object.fromEntries(Object.entries(keyNames).map(([ch, name]) => [name, ch])), Less: ',', Greater: '.' };
const MODIFIERS = { ctrl: 'Ctrl', control: 'Ctrl', alt: 'Alt', shift: 'Shift' };
const MODIFIER_ORDER = ['Ctrl', 'Alt', 'Shift'];

export function keyName(key) {
  if (typeof key !== 'string' || !key) return null;
  if (keyNames[key]) return keyNames[key];
  const lower = key.toLowerCase();
  if (keyAliases[lower]) return keyAliases[lower];
  if (BY_LOWER_NAME.has(lower)) return BY_LOWER_NAME.get(lower);
  if (/^f\d{1,2}$/.test(lower)) return key.toUpperCase();
  if ([...key].length === 1) return key.toUpperCase();
  return null;
}

function joinCombo(mods, key) {
  return [...MODIFIER_ORDER.filter((m) => mods.has(m)), key].join('+');
}

// Digits come from the physical key, so Shift+1 is Shift+1 whatever the layout types.
function eventKey(event) {
  const digit = /^(?:Digit|Numpad)(\d)$/.exec(event.code ?? '');
  return digit ? digit[1] : keyName(event.key);
}

export function eventCombo(event) {
  if (event.metaKey) return null;
  const key = eventKey(event);
  if (!key) return null;
  const mods = new Set();
  if (event.ctrlKey) mods.add('Ctrl');
  if (event.altKey) mods.add('Alt');
  if (event.shiftKey) mods.add('Shift');
  return joinCombo(mods, key);
}

export function splitCombo(combo) {
  const parts = combo.split('+');
  return { mods: new Set(parts.slice(0, -1)), key: parts[parts.length - 1] };
}

export function parseCombo(text) {
  if (typeof text !== 'string' || !text.trim()) return null;
  const parts = text.split('+').map((p) => p.trim());
  const key = keyName(parts.pop());
  if (!key) return null;
  const mods = new Set();
  for (const part of parts) {
    const mod = MODIFIERS[part.toLowerCase()];
    if (!mod) return null;
    mods.add(mod);
  }
  return joinCombo(mods, key);
}

export const hasShift = (combo) => splitCombo(combo).mods.has('Shift');

export function withShift(combo) {
  const { mods, key } = splitCombo(combo);
  mods.add('Shift');
  return joinCombo(mods, key);
}

function withoutShift(combo) {
  const { mods, key } = splitCombo(combo);
  mods.delete('Shift');
  return joinCombo(mods, key);
}

export function bindingsFor(def) {
  const list = navigationSettings.bindings?.[def.id];
  return Array.isArray(list) ? list : def.keys;
}

// The command a combination runs in a context among the given bindings, and whether it came
// as the Shift extension of a binding without Shift.
export function matchCommand(combo, context, bindingsOf = bindingsFor) {
  for (const def of shortcutDefs) {
    if (def.context !== context) continue;
    for (const binding of bindingsOf(def)) {
      const b = parseCombo(binding) ?? binding;
      if (b === combo) return { def, extended: false };
      if (def.extend && hasShift(combo) && !hasShift(b) && withoutShift(combo) === b) return { def, extended: true };
    }
  }
  return null;
}

export function canonicalEvent(def, extended, real) {
  const { mods, key } = splitCombo(def.keys[0]);
  return {
    key: CHAR_OF_NAME[key] ?? key,
    code: /^\d$/.test(key) ? `Digit${key}` : '',
    ctrlKey: mods.has('Ctrl'),
    altKey: mods.has('Alt'),
    shiftKey: mods.has('Shift') || extended,
    metaKey: false,
    target: real.target,
    repeat: real.repeat,
    preventDefault: () => real.preventDefault(),
    stopPropagation: () => real.stopPropagation(),
  };
}

export function virtualShortcut(event, context) {
  const combo = eventCombo(event);
  if (!combo) return null;
  const match = matchCommand(combo, context);
  return match ? canonicalEvent(match.def, match.extended, event) : null;
}

// The first project command holding each default combination (defaults never change).
let commandOfDefault = null;
function defaultOwner(combo) {
  if (!commandOfDefault) {
    commandOfDefault = new Map();
    for (const def of shortcutDefs) {
      if (def.context !== 'project') continue;
      for (const k of def.keys) if (!commandOfDefault.has(k)) commandOfDefault.set(k, def);
    }
  }
  return commandOfDefault.get(combo);
}

// The key a menu shows: the user's first binding of the project command whose defaults hold
// the written key ('' when the user cleared it), or the text itself for no such command.
export function menuShortcut(text) {
  if (!text) return '';
  const written = text === 'Del' ? 'Delete' : keyNames[text] ?? text;
  const combo = parseCombo(written);
  const def = combo && defaultOwner(combo);
  return def ? bindingsFor(def)[0] ?? '' : text;
}
