// Whether keys typed at an element belong to text editing.
const NOT_TEXT_INPUTS = new Set(['range', 'checkbox', 'radio', 'button', 'submit', 'reset', 'file']);

export function isTextEntry(el) {
  if (!el || el.nodeType !== 1) return false;
  if (el.isContentEditable) return true;
  if (el.closest('textarea, select, [role="textbox"]')) return true;
  if (el.tagName !== 'INPUT') return false;
  return !NOT_TEXT_INPUTS.has((el.type || 'text').toLowerCase()) && !el.readOnly && !el.disabled;
}
