// The per-file analysis remembered between runs in local storage. A file changed on disk (other
// size or time) gets a new entry; entries are never removed.

const STORED_FIELDS = ['bpm', 'detectedBpm', 'firstBeat', 'detectedFirstBeat', 'duration', 'beatmatch'];

export function cacheKey(src) {
  const lastModified = src.file ? src.file.lastModified : src.lastModified;
  return `corvessa:${src.path}|${src.size}|${lastModified}`;
}

// An absent key or loop kind stays out of the entry, so it is analysed again after a restore.
export function saveCache(src) {
  const entry = {};
  for (const field of STORED_FIELDS) entry[field] = src[field];
  entry.beatMap = src.beatMap ?? null;
  if ('key' in src) entry.key = src.key;
  if ('loopKind' in src) entry.loopKind = src.loopKind;
  try {
    localStorage.setItem(cacheKey(src), JSON.stringify(entry));
  } catch {
    // storage full or blocked: the analysis is simply done again next time
  }
}

// Applies a readable entry to the source and answers whether there was one.
export function restoreCache(src) {
  let entry;
  try {
    entry = JSON.parse(localStorage.getItem(cacheKey(src)));
  } catch {
    return false;
  }
  if (!entry || typeof entry !== 'object' || Array.isArray(entry)) return false;
  for (const field of [...STORED_FIELDS, 'beatMap', 'key', 'loopKind']) {
    if (field in entry) src[field] = entry[field];
  }
  src.analyzed = true;
  return true;
}
