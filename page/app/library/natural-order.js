// File paths in the order people expect: numbers by value (2 before 10), case and accents
// ignored.
const naturalCollator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

export const naturalCompare = naturalCollator.compare;

export function sortByPath(entries) {
  return entries.sort((a, b) => naturalCompare(a.path, b.path));
}
