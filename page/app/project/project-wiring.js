// The top bar's project buttons.
import { $ } from '../chrome/dom.js';
import { openProject, openRecentMenu, saveProject } from './project-files.js';

export function wireProjectButtons() {
  $('#btnSave').addEventListener('click', (event) => saveProject(event.shiftKey));
  $('#btnSaveAs').addEventListener('click', () => saveProject(true));
  $('#btnOpenProj').addEventListener('click', () => openProject());
  $('#btnRecent').addEventListener('click', (event) => openRecentMenu(event.currentTarget.getBoundingClientRect()));
}
