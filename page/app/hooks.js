// Calls from a lower floor of the page to a higher one, which it cannot import without a cycle.
// Most are the arrangement's outward port: what an edit, undo or load sets off in the views,
// the library, stretching and the audio. main.js fills every entry with the real function; an
// entry nobody filled does nothing, which is what Node tests of the pure logic rely on. The
// record is sealed so that a misspelt name fails loudly instead of adding a hook nobody calls.

const noop = () => {};

export const hooks = Object.seal({
  // the arrangement's outward port (arrange/): views and panels
  setDirty: noop,
  renderHeaders: noop, // the track headers, and the effects panel that follows them
  renderProps: noop,
  renderMasterControls: noop,
  refreshLibRows: noop,
  updateLibRow: noop,
  updateScrollExtent: noop,
  updateNavigation: noop,
  updateEditTools: noop,
  redraw: noop,
  revealBeat: noop,
  showEmptyHint: noop,
  showBpm: noop,
  showLoop: noop,
  editFlag: noop, // opens the ruler's inline name editor on a new marker or region
  toast: noop,
  setStatus: noop,
  // ... sources, stretching and the audio
  ensureDecoded: async (src) => src.buffer,
  saveCache: noop,
  shareStemTiming: noop,
  syncStemGroups: noop,
  stemDir: () => null,
  requestStretch: noop,
  requestAllStretches: noop,
  restartPlayback: noop,
  seek: noop,
  currentBeat: () => 0,
  // other floors' upward calls
  audio: () => null, // library: the live audio context, which decodes
  fileItems: () => [], // library: a song's file actions, for its row's menu
  headersScrolled: noop, // timeline: builds the track headers a scroll brings into view
  shownClipsKey: () => '', // timeline: what the properties panel shows of the selected clips
  storeNavigationFollow: noop, // timeline: the follow choice, kept with the navigation settings
  menuShortcut: (key) => key, // ui: a menu item's key as the user's bindings have it
});

export function fillHooks(entries) {
  for (const [name, fn] of Object.entries(entries)) {
    if (!(name in hooks)) throw new Error(`unknown hook ${name}`);
    hooks[name] = fn;
  }
}
