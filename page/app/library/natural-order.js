// File paths in the order people expect: numbers by value (2 before 10), case and accents
// ignored. English rules (the common ones) whatever the system's locale: the POSIX locale, which
// the web view falls back to, orders by code point and so puts every capital before every small
// letter.
const naturalCollator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });

export const naturalCompare = naturalCollator.compare;

export function sortByPath(entries) {
  return entries.sort((a, b) => naturalCompare(a.path, b.path));
}
