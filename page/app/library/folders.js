// Music folders: picking one, remembering it for later runs, access to it and listing its audio
// files. The desktop program works with disk paths through the host; a plain browser with the
// platform's folder handles, kept in IndexedDB.
import { desktop, DesktopFile } from '../../desktop.js';
import { AUDIO_EXT } from '../arrange/model.js';

const PICKER_ID = 'corvessa-music';
const FOLDERS_KEY = 'corvessa:folders';
const LAST_FOLDER_KEY = 'corvessa:lastFolder';
const LAST_LIBRARY = 'lastLibrary';
const DB_NAME = 'corvessa';
const STORE = 'handles';

const desktopFolder = (path) => ({ desktop: true, name: desktop.basename(path), path });

export const hasDirectoryPicker = () => typeof globalThis.showDirectoryPicker === 'function';

export function pickDirectory() {
  return globalThis.showDirectoryPicker({ id: PICKER_ID, mode: 'read' });
}

// A folder, or null when cancelled.
export async function chooseFolder() {
  if (desktop) {
    const path = await desktop.pickFolder(undefined, { kind: 'music' });
    return path ? desktopFolder(path) : null;
  }
  if (!hasDirectoryPicker()) return null;
  try {
    return await pickDirectory();
  } catch {
    return null;
  }
}

function openHandleStore() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DB_NAME, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// One request on the handle store; `act(store)` makes it.
async function withHandles(mode, act) {
  const db = await openHandleStore();
  try {
    return await new Promise((resolve, reject) => {
      const transaction = db.transaction(STORE, mode);
      const request = act(transaction.objectStore(STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  } finally {
    db.close();
  }
}

function storedFolders() {
  const folders = JSON.parse(localStorage.getItem(FOLDERS_KEY) || '{}');
  return folders && typeof folders === 'object' && !Array.isArray(folders) ? folders : {};
}

// Failures only mean the folder is not remembered.
export async function rememberFolder(folder) {
  try {
    if (folder.desktop) {
      const folders = storedFolders();
      folders[folder.name] = folder.path;
      localStorage.setItem(FOLDERS_KEY, JSON.stringify(folders));
      localStorage.setItem(LAST_FOLDER_KEY, folder.path);
      return;
    }
    await withHandles('readwrite', (store) => {
      store.put(folder, `dir:${folder.name}`);
      return store.put(folder, LAST_LIBRARY);
    });
  } catch {
    // not remembered
  }
}

// `key`: "lastLibrary", or "dir:" and a folder name.
export async function rememberedFolder(key) {
  try {
    if (desktop) {
      const path = key === LAST_LIBRARY ? localStorage.getItem(LAST_FOLDER_KEY) : storedFolders()[key.slice(4)];
      return typeof path === 'string' && path ? desktopFolder(path) : null;
    }
    return (await withHandles('readonly', (store) => store.get(key))) ?? null;
  } catch {
    return null;
  }
}

// Asking for permission needs a click, so only a caller handling one passes `prompt`.
export async function folderAccess(folder, prompt) {
  if (folder.desktop) return true;
  try {
    if ((await folder.queryPermission({ mode: 'read' })) === 'granted') return true;
    return prompt && (await folder.requestPermission({ mode: 'read' })) === 'granted';
  } catch {
    return false;
  }
}

async function walkHandle(handle, prefix, entries) {
  for await (const child of handle.values()) {
    if (child.kind === 'directory') await walkHandle(child, `${prefix}${child.name}/`, entries);
    else if (AUDIO_EXT.test(child.name)) entries.push({ file: await child.getFile(), path: prefix + child.name });
  }
}

// The folder's audio files as list entries {file, path}; a desktop scan reads no audio.
export async function folderEntries(folder) {
  if (folder.desktop) {
    const found = await desktop.scanFolder(folder.path);
    return found.map((entry) => ({
      file: new DesktopFile(entry.path, entry.name, entry.size, entry.modified),
      path: entry.rel,
    }));
  }
  const entries = [];
  await walkHandle(folder, '', entries);
  return entries;
}
