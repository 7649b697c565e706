// Checks a set of bindings before it is stored: every combination must parse, stay clear of
// the keys the system and keyboard focus own, and belong to one command per context (with
// the Shift variants of extending commands).
import { hasShift, parseCombo, splitCombo, withShift } from './combos.js';
import { shortcutDefs } from './shortcut-defs.js';

export const FIELD_SYNTAX_ERROR = 'Use names such as Ctrl+Left, Space, F8, or Shift+S. Separate alternatives with a semicolon.';

function reserved(combo) {
  const { mods, key } = splitCombo(combo);
  if (combo === 'Tab' || combo === 'Shift+Tab') return true;
  if (mods.has('Alt') && ['F4', 'Tab', 'Escape'].includes(key)) return true;
  if (mods.has('Ctrl') && key === 'Escape') return true;
  return mods.has('Ctrl') && mods.has('Alt') && key === 'Delete';
}

export function validateBindings(bindings) {
  const claims = new Map(); // context -> combination -> def
  for (const def of shortcutDefs) {
    const list = Array.isArray(bindings[def.id]) ? bindings[def.id] : def.keys;
    if (!claims.has(def.context)) claims.set(def.context, new Map());
    const claimed = claims.get(def.context);
    for (const text of list) {
      const combo = parseCombo(text);
      if (!combo) return `Unknown shortcut: ${text}`;
      if (reserved(combo)) return `${combo} belongs to Windows or keyboard focus. Choose another shortcut.`;
      const variants = def.extend && !hasShift(combo) ? [combo, withShift(combo)] : [combo];
      for (const variant of variants) {
        const other = claimed.get(variant);
        if (other && other !== def) return `${variant} is assigned to both ${other.label} and ${def.label}.`;
        claimed.set(variant, def);
      }
    }
  }
  return null;
}

// A settings field: alternatives separated by ";", each normalised; null when one is invalid.
export function parseField(text) {
  const parts = text.split(';').map((p) => p.trim()).filter(Boolean);
  const combos = parts.map(parseCombo);
  return combos.every(Boolean) ? combos : null;
}
