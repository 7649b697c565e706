// The library's list of files: one music folder at a time plus loose files, the folder label,
// and the reopen button that offers the last folder again.
import { editor } from '../arrange/model.js';
import { $ } from '../ui/dom.js';
import { setStatus, toast } from '../ui/feedback.js';
import { ui } from '../ui/ui.js';
import { analyzeLibrary } from './analysis-queue.js';
import { folderAccess, folderEntries, hasDirectoryPicker, pickDirectory, rememberedFolder, rememberFolder, chooseFolder } from './folders.js';
import { renderLibrary } from './library-panel.js';
import { sortByPath } from './natural-order.js';
import { makeSource } from './sources.js';
import { syncStemGroups } from './stem-sync.js';
import { desktop } from '../../desktop.js';

// The label keeps one wording for every count.
const countText = (n) => `${n} audio files`;

// A host failure arrives as the message itself; a platform failure as an error.
const messageOf = (error) => (typeof error === 'string' ? error : (error?.message ?? String(error)));

export function markFolderLoaded() {
  $('#libFolder').dataset.set = '1';
}

export function loadFileList(entries, folderName) {
  const sources = sortByPath([...entries]).map((entry) => makeSource(entry.file, entry.path, folderName || null));
  editor.libOrder.length = 0;
  for (const src of sources) editor.libOrder.push(src.id);
  $('#libFolder').textContent = folderName ? `📂 ${folderName} — ${countText(sources.length)}` : countText(sources.length);
  renderLibrary();
  syncStemGroups(sources)
    .catch(() => {})
    .finally(() => analyzeLibrary());
}

export function addFilesToLibrary(entries) {
  const listed = new Set(editor.libOrder);
  const sources = entries.map((entry) => makeSource(entry.file, entry.path));
  for (const src of sources) {
    if (listed.has(src.id)) continue;
    listed.add(src.id);
    editor.libOrder.push(src.id);
  }
  const label = $('#libFolder');
  if (!label.dataset.set) label.textContent = countText(editor.libOrder.length);
  renderLibrary();
  analyzeLibrary();
  return sources;
}

// A folder that cannot be listed leaves the library as it was.
export async function scanFolderIntoLibrary(folder) {
  setStatus('scan', 'Scanning folder…');
  let entries;
  try {
    entries = await folderEntries(folder);
  } catch (error) {
    setStatus('scan', null);
    toast(`Could not open the folder: ${messageOf(error)}`);
    return [];
  }
  setStatus('scan', null);
  showFolderInLibrary(entries, folder);
  return entries;
}

// The folder's entries become the library's list, and the folder the library's folder.
export function showFolderInLibrary(entries, folder) {
  markFolderLoaded();
  loadFileList(entries, folder.name);
  ui.libDir = folder;
  updateReopenButton();
}

export async function openFolder() {
  if (desktop) {
    const folder = await chooseFolder();
    if (!folder) return;
    rememberFolder(folder);
    await scanFolderIntoLibrary(folder);
    return;
  }
  if (!hasDirectoryPicker()) {
    $('#folderInput').click();
    return;
  }
  let handle;
  try {
    handle = await pickDirectory();
  } catch (error) {
    if (error?.name !== 'AbortError') $('#folderInput').click();
    return;
  }
  rememberFolder(handle);
  await scanFolderIntoLibrary(handle);
}

async function reopenFolder(folder) {
  if (await folderAccess(folder, true)) await scanFolderIntoLibrary(folder);
  else toast('Access to the folder was not allowed');
}

// Offers the last remembered folder unless the library already shows a folder of that name.
export async function updateReopenButton() {
  const button = $('#btnReopenFolder');
  const folder = await rememberedFolder('lastLibrary');
  if (!folder || (ui.libDir && ui.libDir.name === folder.name)) {
    button.hidden = true;
    button.onclick = null;
    return;
  }
  button.textContent = `↻ ${folder.name}`;
  button.title = `Reopen the folder "${folder.name}"`;
  button.onclick = () => reopenFolder(folder);
  button.hidden = false;
}
