// Whether a key press or wheel turn belongs to a field the user types in, so that the editor's
// shortcuts and wheel zoom leave it alone.
const NOT_TYPED = new Set(['range', 'checkbox', 'radio', 'button', 'submit', 'reset', 'file']);
const TYPED_IN = 'textarea, select, [role="textbox"], input';

function typedControl(el) {
  if (el.disabled || el.readOnly) return false;
  if (el.tagName === 'INPUT') return !NOT_TYPED.has(el.type);
  return true;
}

export function isTextEntry(target) {
  if (!(target instanceof Element)) return false;
  if (target.isContentEditable) return true;
  const control = target.closest(TYPED_IN);
  return !!control && typedControl(control);
}
