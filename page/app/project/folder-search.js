// Looking for a project's missing songs in a music folder: the remembered folders of the songs'
// old folder names, and any folder the user points to.
import { editor } from '../arrange/model.js';
import { folderAccess, folderEntries, rememberedFolder } from '../library/folders.js';
import { showFolderInLibrary } from '../library/file-list.js';
import { makeSource } from '../library/sources.js';

// The folder's entry that is the saved song, or null: its old place inside the folder (when
// the folder has the song's old folder name), else a file of its name and size, else of its
// name alone.
export function folderMatch(saved, entries, folderName) {
  if (saved.folder === folderName && typeof saved.path === 'string') {
    const path = saved.path.toLowerCase();
    const atOldPlace = entries.find((entry) => entry.path.toLowerCase() === path);
    if (atOldPlace) return atOldPlace;
  }
  const named = entries.filter((entry) => entry.file.name === saved.name);
  return named.find((entry) => !saved.size || entry.file.size === saved.size) ?? named[0] ?? null;
}

// `finding`: {found: saved id -> source, missing: saved sources}; songs found in the folder move
// from `missing` to `found`. A folder that cannot be listed changes nothing.
export async function searchFolder(folder, finding) {
  let entries;
  try {
    entries = await folderEntries(folder);
  } catch {
    return;
  }
  for (const saved of [...finding.missing]) {
    const entry = folderMatch(saved, entries, folder.name);
    if (!entry) continue;
    finding.found.set(saved.id, makeSource(entry.file, entry.path, folder.name));
    finding.missing.splice(finding.missing.indexOf(saved), 1);
  }
  if (!editor.libOrder.length && entries.length) showFolderInLibrary(entries, folder);
}

// The distinct old folder names of the songs still missing.
export const missingFolderNames = (missing) => [...new Set(missing.map((saved) => saved.folder).filter(Boolean))];

// Searches the remembered folder of each missing song's old folder name that can be read
// without asking: always on the desktop, in a browser only while permission lasts.
export async function searchRememberedFolders(finding) {
  for (const name of missingFolderNames(finding.missing)) {
    if (!finding.missing.length) return;
    const folder = await rememberedFolder(`dir:${name}`);
    if (folder && (await folderAccess(folder, false))) await searchFolder(folder, finding);
  }
}
