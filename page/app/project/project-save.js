// Save and Save as: the project file, with its songs copied into its folder where the user
// keeps them there.
import { desktop } from '../../desktop.js';
import { editor } from '../arrange/model.js';
import { projectFolderStep } from './song-copies.js';
import { setDirty } from './unsaved.js';
import { STATUS_SEPARATOR, toast } from '../ui/feedback.js';
import { PROJECT_EXT, PROJECT_PICKER_ID, PROJECT_TYPES, encodeProject, projectNameOf } from './codec.js';
import { projectData } from './document.js';
import { deliver, openForWriting, pickSaveTarget } from './file-saving.js';
import { addRecent } from './recent.js';

async function saveTarget(saveAs) {
  const handle = editor.projectHandle;
  if (!handle || saveAs) {
    return pickSaveTarget({ suggestedName: editor.projectName + PROJECT_EXT, id: PROJECT_PICKER_ID, types: PROJECT_TYPES, kind: 'projects' });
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
