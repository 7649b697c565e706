// Which stems folder a file belongs to, and the timing file kept in that folder, so that every
// stem of one recording plays at the song's own tempo and first beat.
import { desktop, DesktopFile } from '../../desktop.js';
import { validBeatMap } from '../arrange/source-timing.js';
import { stripExt } from '../arrange/format.js';
import { baseOf, dirOf, hasSeparator, isAbsPath } from './paths.js';

// "Song (4 stems)", "Song (4 stems fast, mp3)", "Song (vocals + instrumental) 2".
export const STEM_DIR_RE = /\((?:\d+ stems(?: fast)?|vocals \+ instrumental)(?:, mp3)?\)(?: \d+)?$/i;
export const STEM_ORDER = ['drums', 'bass', 'other', 'instrumental', 'piano', 'guitar', 'vocals'];
export const TIMING_FIELDS = ['bpm', 'detectedBpm', 'firstBeat', 'detectedFirstBeat', 'beatMap', 'beatmatch'];
export const TIMING_FILE = 'corvessa.json';
const UNRANKED = 99;
const BYTE_ORDER_MARK = '\uFEFF';

// Stems folder path -> promise of its timing or null, for the page's lifetime.
export const stemTimingFiles = new Map();

const libraryPath = (src) => (src.folder ? `${src.folder}/${src.path}` : src.path);

export function stemDir(src) {
  if (src.stemOf) return src.stemOf;
  const diskPath = src.file instanceof DesktopFile ? src.file.path : null;
  for (const path of [src.absPath, diskPath, src.serverPath, libraryPath(src)]) {
    if (typeof path !== 'string' || !hasSeparator(path)) continue;
    const dir = dirOf(path);
    if (STEM_DIR_RE.test(baseOf(dir))) return dir;
  }
  return null;
}

export function stemRank(src) {
  const name = stripExt(src.name).toLowerCase();
  const rank = STEM_ORDER.findIndex((stem) => name === stem || name.startsWith(`${stem} `));
  return rank < 0 ? UNRANKED : rank;
}

export function timingOf(src) {
  return Object.fromEntries(TIMING_FIELDS.map((field) => [field, src[field] ?? null]));
}

export function sameTiming(a, b) {
  return TIMING_FIELDS.every((field) => JSON.stringify(a[field] ?? null) === JSON.stringify(b[field] ?? null));
}

export function timingFileText(src) {
  return JSON.stringify({ song: src.name, ...timingOf(src) }, null, 1);
}

// The timing in a timing file's text, or null for anything but an object with a positive tempo.
// A beat map that fails the beat-map checks counts as none.
export function parseStemTiming(text) {
  let data;
  try {
    data = JSON.parse(text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text);
  } catch {
    return null;
  }
  if (!data || typeof data !== 'object' || Array.isArray(data)) return null;
  if (!(Number.isFinite(data.bpm) && data.bpm > 0)) return null;
  const timing = timingOf(data);
  timing.beatMap = validBeatMap(timing.beatMap);
  return timing;
}

const usesTimingFile = (dir) => !!desktop && !!dir && isAbsPath(dir);

export function readStemTiming(dir) {
  if (!usesTimingFile(dir)) return Promise.resolve(null);
  let pending = stemTimingFiles.get(dir);
  if (!pending) {
    pending = desktop.readText(desktop.join(dir, TIMING_FILE)).then(parseStemTiming, () => null);
    stemTimingFiles.set(dir, pending);
  }
  return pending;
}

// A failed write (a read-only folder, say) is ignored: the cached timing is still shared.
export async function writeStemTiming(dir, src) {
  if (!usesTimingFile(dir) || !src.bpm) return;
  stemTimingFiles.set(dir, Promise.resolve(timingOf(src)));
  const blob = new Blob([timingFileText(src)], { type: 'application/json' });
  try {
    await desktop.saveFile(desktop.join(dir, TIMING_FILE), blob);
  } catch {
    // nothing to tell: the timing still holds while the page runs
  }
}
