// What runs while the editor loads, and the start sequence that ends it: first drawing, the
// frame loop, the offer to recover unsaved work, and only after that the project the program
// was asked to open, so recovered work is never silently replaced.
import { hooks } from '../hooks.js';

export function runLoadTimeSteps() {
  hooks.readNavigationSettings();
  hooks.startStretchWorker();
  hooks.installCloseGuard();
  hooks.buildShortcuts();
  hooks.requestHostNavigationSettings();
  hooks.wireControls();
  hooks.restoreTextSize();
  hooks.scheduleUpdateCheck();
  hooks.buildMenuBar();
  hooks.installKeyRouting();
  hooks.restoreLayout();
  hooks.readRecordingOptions();
  hooks.connectStoredMidi();
}

export function runStartSequence(desktop, requestFrame) {
  hooks.renderHeaders();
  hooks.renderProps();
  hooks.updateScrollExtent();
  hooks.setDirty(false);
  hooks.renderMasterControls();
  hooks.updateReopenButton();
  requestFrame((time) => hooks.frame(time));
  hooks.offerRecovery(() => openStartupFile(desktop));
}

// Asked once; a failing host answer counts as no file.
async function openStartupFile(desktop) {
  if (!desktop) return;
  let path = null;
  try {
    path = await desktop.startupFile();
  } catch {
    path = null;
  }
  if (!path) return;
  if (await hooks.okToLeave('opening another project')) await hooks.openProjectPath(path);
}
