// Save, Save as, Open, opening by path and the Open recent menu.
import { desktop } from '../../desktop.js';
import { editor } from '../arrange/model.js';
import { projectFolderStep } from './song-copies.js';
import { okToLeave, setDirty } from './unsaved.js';
import { $ } from '../ui/dom.js';
import { STATUS_SEPARATOR, toast } from '../ui/feedback.js';
import { showMenu } from '../ui/menu.js';
import { PROJECT_EXT, PROJECT_TYPES, decodeProject, encodeProject, isProjectDocument, projectNameOf } from './codec.js';
import { projectData } from './document.js';
import { deliver, desktopHandle, dialogStart, isAbort, openForWriting, pickSaveTarget } from './file-saving.js';
import { loadProject } from './load.js';
import { addRecent, recentPlace, recentProjects, removeRecent, saveRecents } from './recent.js';

const NOT_A_PROJECT = 'That file is not a Sonavell project';
const PICKER_ID = 'corvessa-project';

async function saveTarget(saveAs) {
  const handle = editor.projectHandle;
  if (!handle || saveAs) {
    return pickSaveTarget({ suggestedName: editor.projectName + PROJECT_EXT, id: PICKER_ID, types: PROJECT_TYPES, kind: 'projects' });
  }
  if (handle.desktop) return { handle };
  return openForWriting(handle, false);
}

export async function saveProject(saveAs) {
  let target;
  try {
    target = await saveTarget(saveAs);
  } catch {
    return false;
  }
  let mediaNames = null;
  let notice = null;
  if (target?.handle.desktop) {
    const step = await projectFolderStep(target, !editor.projectHandle || saveAs);
    if (!step) return false;
    ({ target, mediaNames, notice = null } = step);
  }
  let savedName;
  try {
    const blob = await encodeProject(projectData(mediaNames));
    savedName = await deliver(target, blob, editor.projectName + PROJECT_EXT);
  } catch (error) {
    toast(`Could not save: ${error?.message ?? error}`);
    return false;
  }
  if (savedName !== null) {
    editor.projectHandle = target.handle;
    editor.projectName = projectNameOf(savedName);
    if (target.handle.desktop) addRecent(target.handle.path);
  } else {
    editor.projectHandle = null;
  }
  setDirty(false);
  const report = savedReport(savedName, mediaNames, target);
  // Failed song copies go with the report, so that neither hides the other.
  toast(notice ? report + STATUS_SEPARATOR + notice : report);
  return true;
}

function savedReport(savedName, mediaNames, target) {
  if (savedName === null) return `Saved "${editor.projectName}${PROJECT_EXT}" as a download`;
  if (!mediaNames?.size) return `Saved "${savedName}"`;
  const n = mediaNames.size;
  const folder = desktop.dirname(target.handle.path);
  return `Saved "${savedName}" with ${n} ${n === 1 ? 'song' : 'songs'} in its folder (${folder})`;
}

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
      const [handle] = await window.showOpenFilePicker({ id: PICKER_ID, types: PROJECT_TYPES });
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
