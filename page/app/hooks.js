// Calls from the editing core into DOM, audio and library code. main.js fills these with the
// real functions; an entry nobody filled does nothing. The record is sealed so that a misspelt
// name fails loudly instead of adding a hook nobody calls.

const noop = () => {};

export const hooks = Object.seal({
  // edit protocol
  setDirty: noop,
  renderMasterControls: noop,
  requestAllStretches: noop,
  renderHeaders: noop,
  headersScrolled: noop, // builds the track headers a scroll brings into view that wait to be built
  headerOf: () => null, // a track's header element, built if it was still to be
  renderFx: noop, // refreshes the effects panel when it is open
  updateScrollExtent: noop,
  renderProps: noop,
  shownClipsKey: () => '', // what the properties panel shows of the selected clips
  refreshLibRows: noop,
  redraw: noop,
  restartPlayback: noop,
  showEmptyHint: noop,
  showBpm: noop,
  // messages and editing commands
  toast: noop,
  setStatus: noop,
  updateEditTools: noop,
  defaultFx: () => ({}),
  fxOf: (track) => track.fx ?? {},
  seek: noop,
  updateNavigation: noop,
  showLoop: noop,
  // sources and decoding
  ensureDecoded: async (src) => src.buffer,
  saveCache: noop,
  shareStemTiming: noop,
  audio: () => null,
  requestStretch: noop,
  updateLibRow: noop,
  activateLibRow: noop, // the clicked clip's source becomes the library's active row
  activeLibSource: () => null,
  showTapLabel: noop, // the tap button of the properties panel
  stemDir: () => null,
  syncStemGroups: noop,
  writeStemTiming: noop, // (stems folder, song): the song's timing into the folder's timing file
  renderLibrary: noop,
  // timeline drawing and navigation
  currentBeat: () => 0,
  playEndBeat: () => Infinity,
  stopAndReturn: noop,
  drawMeters: () => false,
  drawLoudness: noop,
  drawLiveTake: noop,
  drawAutomation: noop,
  hitTest: () => null,
  stretchPendingFor: () => false,
  groupColor: () => null,
  isTextEntry: () => false,
  revealBeat: noop,
  hideMenus: noop,
  storeNavigationFollow: noop,
  showTool: noop,
  // library analysis: the source the library preview is playing keeps its buffer
  isPreviewed: () => false,
  // Commands of later parts: null until filled; menus show their items disabled meanwhile.
  editFlag: null,
  openFx: null,
  useTakeForRegion: null,
  bounce: null,
  importTracksAt: null,
  openCleanup: null,
  vocalPresetItems: null,
  vocalRide: null,
  openTune: null,
  openNoteEditor: null,
  openHarmony: null,
  openStems: null,
  openVoice: null,
  offerAddon: null, // (info element, add-on status, re-check): the add-on's Install and Check again
  openBeatmapper: null,
  fileItems: null,
  menuShortcut: null,
  markMenubar: null,
  // commands the keys and the menu bar reach
  toggleRecording: null,
  openMicMenu: null,
  newProject: null,
  openProject: null,
  openRecentMenu: null,
  saveProject: null,
  openFolder: null,
  openExport: null,
  openMidi: null,
  installAddon: null,
  removeAddons: null,
  showInFolder: null,
  diskPathOf: null,
  setProjectName: null,
  copyFileLocation: null,
  answerSaveQuestion: null, // Escape on the save-changes question: cancel
  answerReplaceQuestion: null,
  neKeyDown: null, // the note editor's editing keys (undo, pick all, move, reset); true when handled
  neContextKey: null, // its dialog's keys (preview, start point, full screen, close); true when handled
  // automation lines on the timeline: envHit(x, y) gives what a press would grab, or null
  envHit: null,
  startEnvDrag: null,
  envMenu: null,
  deleteEnvPoint: null,
  // load-time steps
  readNavigationSettings: noop,
  startStretchWorker: noop,
  installCloseGuard: noop,
  buildShortcuts: noop,
  requestHostNavigationSettings: noop,
  wireControls: noop,
  restoreTextSize: noop,
  scheduleUpdateCheck: noop,
  buildMenuBar: noop,
  installKeyRouting: noop,
  restoreLayout: noop,
  readRecordingOptions: noop,
  connectStoredMidi: noop,
  wireBeatmapper: noop,
  // start sequence
  updateReopenButton: noop,
  frame: noop,
  // With no recovery to offer there is nothing to answer, so the follow-up runs at once.
  offerRecovery: (followUp) => followUp(),
  okToLeave: async () => true,
  openProjectPath: noop,
  // loading: the view's selectors and toggles, and asking where missing songs are (without a
  // page to ask on, they stay missing)
  showViewControls: noop,
  locateMissing: async () => {},
  // unsaved changes: the autosave copy goes once the project is saved
  clearAutosave: noop,
  // saving to a desktop path: the project-folder question and song copies; null cancels
  projectFolderStep: async (target) => ({ target, mediaNames: null }),
});

export function fillHooks(entries) {
  for (const [name, fn] of Object.entries(entries)) {
    if (!(name in hooks)) throw new Error(`unknown hook ${name}`);
    hooks[name] = fn;
  }
}
