// Installing an add-on (its installer runs in a terminal window) and removing both add-ons.
import { desktop } from '../../desktop.js';
import { toast } from '../ui/feedback.js';
import { failureText } from './stems-api.js';

const INSTALLER_OPENED = 'The installer opened in its own window. When it says it\'s done, come back and click "Check again" (or reopen the tool).';
const REMOVE_QUESTION =
  'Remove the AI add-ons (stem separation and voice tools)?\n\nThis frees the space they use, usually 5–10 GB. Your projects, stems, recordings and voice models are kept. You can install the add-ons again any time from the Help menu.';
const GIGABYTE = 1073741824;

export async function installAddon(kind) {
  if (!desktop) {
    toast('Add-ons work in the desktop app');
    return;
  }
  try {
    await desktop.addons.install(kind);
    toast(INSTALLER_OPENED, 9000);
  } catch (error) {
    toast(`Couldn't start the installer: ${failureText(error)}`);
  }
}

export function removedText(bytes) {
  return bytes > 0 ? `AI add-ons removed: ${(bytes / GIGABYTE).toFixed(1)} GB freed` : "The AI add-ons weren't installed, so there was nothing to remove";
}

export async function removeAddons() {
  if (!confirm(REMOVE_QUESTION)) return;
  toast('Removing the AI add-ons…');
  try {
    toast(removedText(await desktop.addons.remove()));
  } catch (error) {
    toast(failureText(error));
  }
}
