// The navigation settings record: key bindings, what Stop does and whether the view follows
// playback. Pure: storing it and reading the host's file live in navigation-store.js.

export const NAVIGATION_KEY = 'sonavell:navigation';
export const ZOOM_GESTURES_VERSION = 2;

export const navigationSettings = defaultNavigationSettings();

export function defaultNavigationSettings() {
  return { version: 1, stopMode: 'return', follow: true, bindings: {} };
}

// Replaces the record's fields in place, so every module holding it sees the change.
export function replaceNavigationSettings(next) {
  for (const key of Object.keys(navigationSettings)) delete navigationSettings[key];
  Object.assign(navigationSettings, structuredClone(next));
}

const isListOfTexts = (list) => Array.isArray(list) && list.every((item) => typeof item === 'string');

// A record the page may use: version 1 and bindings that are lists of texts, each passing
// `comboOk` when given.
export function acceptableRecord(data, comboOk = () => true) {
  if (!data || typeof data !== 'object' || Array.isArray(data) || data.version !== 1) return false;
  const { bindings } = data;
  if (!bindings || typeof bindings !== 'object' || Array.isArray(bindings)) return false;
  return Object.values(bindings).every((list) => isListOfTexts(list) && list.every(comboOk));
}

const ZOOM_GESTURES = [['zoomIn', 'Ctrl+Shift+ArrowUp'], ['zoomOut', 'Ctrl+Shift+ArrowDown']];

// Ctrl+Shift+Up/Down once moved tracks' heights; they zoom time now. Runs once per record.
export function migrateZoomGestures(record) {
  if (record.zoomGesturesVersion === ZOOM_GESTURES_VERSION) return false;
  const bindings = record.bindings ?? {};
  for (const [owner, combo] of ZOOM_GESTURES) {
    for (const [id, list] of Object.entries(bindings)) {
      if (id !== owner && !id.includes('.') && Array.isArray(list)) bindings[id] = list.filter((c) => c !== combo);
    }
    // Without a user list the command has the combination among its defaults.
    if (Array.isArray(bindings[owner]) && !bindings[owner].includes(combo)) bindings[owner].push(combo);
  }
  record.zoomGesturesVersion = ZOOM_GESTURES_VERSION;
  return true;
}
