// Where the navigation settings live: local storage at once, and in the desktop program also
// the host's settings file, written one after the other so the file ends with the last record.
// The host file is read once at start and wins unless a change was stored before it answered.
import { toast } from '../../ui/feedback.js';
import { updateNavigation } from '../../timeline/nav-toolbar.js';
import { setFollow } from '../../timeline/follow.js';
import { view } from '../../ui/view.js';
import { parseCombo } from './combos.js';
import { acceptableRecord, defaultNavigationSettings, migrateZoomGestures, NAVIGATION_KEY, navigationSettings, replaceNavigationSettings } from './navigation-record.js';

export const navigationStore = {
  desktop: null,
  changes: 0,
  pathText: 'Stored in this browser',
  queue: Promise.resolve(),
};

function storedRecord() {
  try {
    const data = JSON.parse(localStorage.getItem(NAVIGATION_KEY));
    return acceptableRecord(data) ? data : null;
  } catch {
    return null;
  }
}

// Load-time step: the stored record over the defaults, migrated in memory only.
export function readNavigationSettings(desktop) {
  navigationStore.desktop = desktop;
  replaceNavigationSettings({ ...defaultNavigationSettings(), ...storedRecord() });
  migrateZoomGestures(navigationSettings);
  applyNavigationPreferences();
}

// What Stop does and whether the view follows take the record's values.
export function applyNavigationPreferences() {
  view.stopMode = navigationSettings.stopMode === 'stay' ? 'stay' : 'return';
  setFollow(navigationSettings.follow !== false);
}

// Without storage the settings still hold for this run (and reach the host file).
export function writeLocalNavigation() {
  try {
    localStorage.setItem(NAVIGATION_KEY, JSON.stringify(navigationSettings));
  } catch {
    // not remembered in this browser
  }
}

export function persistNavigationSettings() {
  navigationStore.changes++;
  writeLocalNavigation();
  const { desktop } = navigationStore;
  if (!desktop) return Promise.resolve();
  const copy = structuredClone(navigationSettings);
  const write = navigationStore.queue.catch(() => {}).then(() => desktop.navigationWrite(copy));
  navigationStore.queue = write.then((path) => {
    navigationStore.pathText = path;
  });
  return navigationStore.queue;
}

// Load-time step in the desktop program.
export async function loadNavigationSettings() {
  const { desktop } = navigationStore;
  if (!desktop) return;
  const changesBefore = navigationStore.changes;
  let file;
  try {
    file = await desktop.navigationRead();
  } catch (err) {
    toast(`Navigation settings could not be loaded: ${err?.message ?? err}`);
    return;
  }
  if (file?.path) navigationStore.pathText = file.path;
  const data = file?.data;
  if (navigationStore.changes !== changesBefore || !acceptableRecord(data, (c) => !!parseCombo(c))) return;
  const migrated = migrateZoomGestures(data);
  Object.assign(navigationSettings, data);
  if (migrated) persistNavigationSettings().catch(() => {});
  navigationSettings.stopMode = data.stopMode === 'stay' ? 'stay' : 'return';
  navigationSettings.follow = data.follow !== false;
  applyNavigationPreferences();
  updateNavigation();
}

// The Follow box and F7 store the flag; a failure only shows its message.
export function storeNavigationFollow(on) {
  navigationSettings.follow = on;
  persistNavigationSettings().catch((err) => toast(`Settings could not be saved: ${err?.message ?? err}`));
}
