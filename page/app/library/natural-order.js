// File paths in the order people expect: numbers by value (2 before 10), case and accents
// ignored. Each path gets one key, compared as a plain string, which is far cheaper than a
// numeric collation and does not depend on the system's locale. In the key, accents are
// stripped, letters are lower case, and each run of digits becomes "0", one character for the
// number of its digits without leading zeros, then those digits: shorter numbers come first,
// numbers of one length compare digit by digit, and a number against any other character
// compares as a digit does.
const COMBINING_MARKS = /[\u0300-\u036f]/g;
const ASCII_ONLY = /^[\x00-\x7f]*$/;
const ZERO = 48;
const NINE = 57;

const isDigit = (code) => code >= ZERO && code <= NINE;

function foldCase(path) {
  if (ASCII_ONLY.test(path)) return path.toLowerCase();
  return path.normalize('NFD').replace(COMBINING_MARKS, '').toLowerCase();
}

function naturalKey(path) {
  const text = foldCase(path);
  const end = text.length;
  let key = '';
  let copied = 0;
  for (let i = 0; i < end; i++) {
    if (!isDigit(text.charCodeAt(i))) continue;
    let first = i;
    while (first < end && text.charCodeAt(first) === ZERO) first++;
    let next = first;
    while (next < end && isDigit(text.charCodeAt(next))) next++;
    key += text.slice(copied, i) + '0' + String.fromCharCode(ZERO + next - first) + text.slice(first, next);
    copied = next;
    i = next;
  }
  return copied ? key + text.slice(copied) : text;
}

// Sorts the entries in place by path; equal keys keep their order (the sort is stable).
export function sortByPath(entries) {
  const keyed = entries.map((entry) => ({ entry, key: naturalKey(entry.path) }));
  keyed.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
  for (let i = 0; i < keyed.length; i++) entries[i] = keyed[i].entry;
  return entries;
}
