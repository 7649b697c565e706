// Asking the user where a project's missing songs are. The dialog lists what is still missing,
// searches every folder the user points to (in a browser also the remembered folders the user
// allows again) and closes by itself once nothing is missing.
import { desktop } from '../../desktop.js';
import { $ } from '../ui/dom.js';
import { closesOn, hideOwning, showOwning } from '../ui/key-owners.js';
import { el } from '../ui/element.js';
import { setStatus, toast } from '../ui/feedback.js';
import { chooseFolder, folderAccess, hasDirectoryPicker, rememberedFolder, rememberFolder } from '../library/folders.js';
import { missingFolderNames, searchFolder } from './folder-search.js';

const wasInText = (folder) => ` \u2014 was in \u201c${folder}\u201d`;
const allowAccessText = (folder) => `Allow access to \u201c${folder}\u201d`;
const searchingText = (folder) => `Searching \u201c${folder}\u201d\u2026`;

function missingRow(saved) {
  const parts = [saved.name];
  if (saved.folder) parts.push(el('span', { className: 'was', textContent: wasInText(saved.folder) }));
  return el('li', {}, parts);
}

async function searchShown(folder, finding) {
  setStatus('locate', searchingText(folder.name));
  try {
    await searchFolder(folder, finding);
  } finally {
    setStatus('locate', null);
  }
}

// A folder the user picks, or null on a cancel or failure.
async function pickedFolder() {
  try {
    return await chooseFolder();
  } catch {
    return null;
  }
}

// `finding`: {found, missing} as the folder search takes it; resolves when the dialog closes.
export function locateMissing(finding) {
  return new Promise((resolve) => {
    const dialog = $('#locateDlg');
    let closed = false;
    let rendering = 0;
    const close = () => {
      if (closed) return;
      closed = true;
      hideOwning(dialog);
      $('#locSkip').onclick = null;
      $('#locBrowse').onclick = null;
      $('#locFolders').replaceChildren();
      resolve();
    };
    const searchThen = async (folder) => {
      await searchShown(folder, finding);
      render();
    };
    // In a browser a remembered folder needs the user's permission again in each page life.
    const accessButtons = async () => {
      if (desktop) return [];
      const buttons = [];
      for (const name of missingFolderNames(finding.missing)) {
        const folder = await rememberedFolder(`dir:${name}`);
        if (!folder) continue;
        const onclick = async () => {
          if (await folderAccess(folder, true)) await searchThen(folder);
        };
        buttons.push(el('button', { type: 'button', className: 'primary', textContent: allowAccessText(name), onclick }));
      }
      return buttons;
    };
    const render = async () => {
      if (closed) return;
      if (!finding.missing.length) return close();
      $('#locList').replaceChildren(...finding.missing.map(missingRow));
      const mine = ++rendering;
      const buttons = await accessButtons();
      if (!closed && mine === rendering) $('#locFolders').replaceChildren(...buttons);
    };
    $('#locSkip').onclick = close;
    $('#locBrowse').onclick = async () => {
      if (!desktop && !hasDirectoryPicker()) return toast('This browser cannot browse folders');
      const folder = await pickedFolder();
      if (!folder || closed) return;
      rememberFolder(folder);
      await searchThen(folder);
    };
    showOwning(dialog, closesOn(close));
    $('#locBrowse').focus();
    render();
  });
}
