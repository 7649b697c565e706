// Open, opening by path and the Open recent menu.
import { desktop } from '../../desktop.js';
import { okToLeave } from './save-before-leaving.js';
import { $ } from '../ui/dom.js';
import { toast } from '../ui/feedback.js';
import { showMenu } from '../ui/menu.js';
import { PROJECT_PICKER_ID, PROJECT_TYPES, decodeProject, isProjectDocument, projectNameOf } from './codec.js';
import { desktopHandle, dialogStart, isAbort } from './file-saving.js';
import { loadProject } from './load.js';
import { addRecent, recentPlace, recentProjects, removeRecent, saveRecents } from './recent.js';

const NOT_A_PROJECT = 'That file is not a Sonavell project';

// The checked document of a file's bytes, or null (a decoding failure counts as none).
async function projectOf(bytes) {
  try {
    const value = await decodeProject(bytes);
    return isProjectDocument(value) ? value : null;
  } catch {
    return null;
  }
}

export async function openBytes(bytes, fileName, handle) {
  const document = await projectOf(bytes);
  if (!document) {
    toast(NOT_A_PROJECT);
    return false;
  }
  try {
    await loadProject(document, projectNameOf(fileName), handle);
  } catch (error) {
    toast(error?.message === NOT_A_PROJECT ? NOT_A_PROJECT : `Could not open: ${error?.message ?? error}`);
    return false;
  }
  return true;
}

export async function openProjectPath(path) {
  const handle = desktopHandle(path);
  let bytes;
  try {
    bytes = await desktop.readFile(path);
  } catch {
    toast(NOT_A_PROJECT);
    return;
  }
  if (await openBytes(bytes, handle.name, handle)) addRecent(path);
}

// The hidden file input's choice, or null when the user picks nothing.
function chooseWithInput() {
  return new Promise((resolve) => {
    const input = $('#projInput');
    input.value = '';
    input.onchange = () => resolve(input.files[0] ?? null);
    input.oncancel = () => resolve(null);
    input.click();
  });
}

async function chooseBrowserFile() {
  if (typeof window.showOpenFilePicker === 'function') {
    try {
      const [handle] = await window.showOpenFilePicker({ id: PROJECT_PICKER_ID, types: PROJECT_TYPES });
      return { file: await handle.getFile(), handle };
    } catch (error) {
      if (isAbort(error)) return null;
    }
  }
  const file = await chooseWithInput();
  return file ? { file, handle: null } : null;
}

export async function openProject() {
  if (!(await okToLeave('opening another project'))) return;
  if (desktop) {
    const path = await desktop.pickOpenFile('Sonavell project', ['corvessa'], dialogStart('projects'));
    if (path) await openProjectPath(path);
    return;
  }
  const chosen = await chooseBrowserFile();
  if (chosen) await openBytes(await chosen.file.arrayBuffer(), chosen.file.name, chosen.handle);
}

async function recentItem(entry) {
  let info = null;
  try {
    info = await desktop.fileInfo(entry.path);
  } catch {
    info = null;
  }
  const name = desktop.basename(entry.path).replace(/\.corvessa$/i, '');
  return {
    label: info ? name : `${name}  (not found)`,
    key: recentPlace(entry.path),
    run: async () => {
      if (!info) {
        removeRecent(entry.path);
        toast(`"${name}" isn't at ${entry.path} any more \u2014 removed it from the list`);
      } else if (await okToLeave('opening another project')) {
        await openProjectPath(entry.path);
      }
    },
  };
}

// The menu items of the recent list, newest first, each looked up on disk.
export async function recentMenuItems() {
  const entries = recentProjects();
  if (!entries.length) return [{ label: 'No recent projects yet \u2014 open or save one', disabled: true }];
  const clear = () => {
    saveRecents([]);
    toast('Recent list cleared');
  };
  return [...(await Promise.all(entries.map(recentItem))), '-', { label: 'Clear the recent list', run: clear }];
}

export async function openRecentMenu(rect) {
  if (!desktop) return toast('Open recent works in the desktop app');
  showMenu(rect.left, rect.bottom + 4, await recentMenuItems());
}
