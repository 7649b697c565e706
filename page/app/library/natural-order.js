// File paths in the order people expect: numbers by value (2 before 10), case and accents
// ignored. Each path gets one key (accents stripped, lower case, digit runs padded to one width)
// and the keys are compared as plain strings, which is far cheaper than a numeric collation
// and does not depend on the system's locale.
const COMBINING_MARKS = /[\u0300-\u036f]/g;
const DIGIT_RUN = /\d+/g;
const NUMBER_WIDTH = 16;

export function naturalKey(path) {
  return path.normalize('NFD').replace(COMBINING_MARKS, '').toLowerCase().replace(DIGIT_RUN, (run) => run.padStart(NUMBER_WIDTH, '0'));
}

// Sorts the entries in place by path; equal keys keep their order.
export function sortByPath(entries) {
  const keyed = entries.map((entry, index) => ({ entry, index, key: naturalKey(entry.path) }));
  keyed.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : a.index - b.index));
  keyed.forEach(({ entry }, i) => (entries[i] = entry));
  return entries;
}
