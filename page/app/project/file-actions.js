// A song's two file actions: show its file in the system's file manager, and copy its location.
import { desktop } from '../../desktop.js';
import { commandItem } from '../commands.js';
import { toast } from '../ui/feedback.js';
import { diskPathOf } from './document.js';

const NOT_ON_DISK = "This audio isn't saved as a file on disk";

// In a browser there is no file manager to ask, so the path is shown.
export async function showInFolder(src) {
  const path = diskPathOf(src);
  if (!path) return toast(NOT_ON_DISK);
  if (!desktop) return toast(path);
  try {
    await desktop.revealInFolder(path);
  } catch (error) {
    toast(String(error?.message ?? error));
  }
}

// Where the clipboard refuses, the path is shown so it can still be copied by hand.
export async function copyFileLocation(src) {
  const path = diskPathOf(src);
  if (!path) return toast(NOT_ON_DISK);
  try {
    await navigator.clipboard.writeText(path);
    toast(`Copied: ${path}`);
  } catch {
    toast(path);
  }
}

export const fileMenuItems = (src) => [
  commandItem('Show in folder', 'showInFolder', src),
  commandItem('Copy file location', 'copyFileLocation', src),
];
