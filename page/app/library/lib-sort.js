// The library's column sort: the value each column sorts by, missing values last in either
// direction, equal values in library order; and the heading's click cycle.
import { stripExt } from '../arrange/format.js';
import { keyInfo } from '../arrange/musical-keys.js';

// 1A, 1B, 2A … : the Camelot number twice, plus one for major.
function keyOrder(key) {
  const info = keyInfo(key);
  return info ? info.num * 2 + (info.minor ? 0 : 1) : null;
}

export function sortValue(src, column) {
  switch (column) {
    case 'name':
      return stripExt(src.name).toLowerCase();
    case 'folder':
      return src.path.toLowerCase();
    case 'key':
      return keyOrder(src.key);
    case 'bpm':
      return src.bpm || null;
    case 'dur':
      return src.duration ?? null;
    default:
      return null;
  }
}

export function sortSources(list, column, dir) {
  const rows = list.map((src, index) => ({ src, index, value: sortValue(src, column) }));
  rows.sort((a, b) => {
    const aMissing = a.value == null;
    const bMissing = b.value == null;
    if (aMissing || bMissing) return aMissing === bMissing ? a.index - b.index : aMissing ? 1 : -1;
    if (a.value === b.value) return a.index - b.index;
    return a.value < b.value ? -dir : dir;
  });
  return rows.map((row) => row.src);
}

// A new column sorts ascending, a second click descending, a third returns to library order.
export function nextSort(sort, column) {
  if (sort.key !== column) return { key: column, dir: 1 };
  return sort.dir === 1 ? { key: column, dir: -1 } : { key: null, dir: 1 };
}
