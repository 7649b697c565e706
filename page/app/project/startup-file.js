// The project the program was asked to open: asked of the host once, after the recovery
// question, so that recovered work is never silently replaced.
import { openProjectPath } from './project-files.js';
import { okToLeave } from './save-before-leaving.js';

// A failing host answer counts as no file.
export async function openStartupFile(desktop) {
  if (!desktop) return;
  let path = null;
  try {
    path = await desktop.startupFile();
  } catch {
    path = null;
  }
  if (!path) return;
  if (await okToLeave('opening another project')) await openProjectPath(path);
}
