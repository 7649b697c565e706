// The editor's entry: the page's parts in their load order (dsp, desktop, app, beatmapper). It
// fills the arrangement's outward port and the `commands` table, then runs the load-time steps
// and the start sequence, each in its order.
import '../dsp.js';
import { desktop } from '../desktop.js';
import { wireBeatmapper } from '../beatmapper.js';
import { fillHooks } from './hooks.js';
import { fillCommands } from './commands.js';
import { $ } from './ui/dom.js';
import { setStatus, toast } from './ui/feedback.js';
import { showBpm, showEmptyHint, showLoop } from './ui/frame-fields.js';
import { ui } from './ui/ui.js';
import { redraw } from './ui/view.js';
import { saveCache } from './library/analysis-cache.js';
import { ensureDecoded } from './library/decoding.js';
import { updateReopenButton } from './library/file-list.js';
import { refreshLibRows, updateLibRow } from './library/library-panel.js';
import { wireLibrary } from './library/library-wiring.js';
import { shareStemTiming, syncStemGroups } from './library/stem-sync.js';
import { stemDir } from './library/stem-timing.js';
import { requestAllStretches, requestStretch } from './library/stretch-queue.js';
import { startStretchWorker } from './library/stretch-runner.js';
import { startMeasureWorker } from './library/measure-runner.js';
import { renderMasterControls } from './audio/master-strip.js';
import { mic, readRecordingOptions } from './audio/mic-input.js';
import { connectStoredMidi } from './audio/midi-control.js';
import { audio } from './audio/playback.js';
import { currentBeat, restartPlayback, seek } from './audio/transport.js';
import { wireTransport } from './audio/transport-wiring.js';
import { revealBeat } from './timeline/cursor.js';
import { editFlag } from './timeline/flag-editor.js';
import { startFrameLoop } from './timeline/frame.js';
import { wireGoTo } from './timeline/go-to.js';
import { wireTimelineMouse } from './timeline/mouse-wiring.js';
import { updateNavigation } from './timeline/nav-toolbar.js';
import { wireRulerMouse } from './timeline/ruler-mouse.js';
import { updateScrollExtent } from './timeline/scroll-extent.js';
import { wireTimelineNavigation } from './timeline/timeline-wiring.js';
import { wireTools } from './timeline/tools.js';
import { renderFx, wireFxPanel } from './mixer/fx-panel.js';
import { wireHeaderPopups } from './mixer/header-popups.js';
import { headersScrolled, renderHeaders } from './mixer/track-headers.js';
import { wireStemsDialog } from './stems/stems-dialog.js';
import { startAutosave } from './project/autosave.js';
import { installCloseGuard } from './project/close-guard.js';
import { fileMenuItems } from './project/file-actions.js';
import { offerRecovery } from './project/recovery.js';
import { openStartupFile } from './project/startup-file.js';
import { setDirty } from './project/unsaved.js';
import { wireExportDialog } from './export/export-dialog.js';
import { exportTrackList } from './export/track-list-saving.js';
import { menuShortcut } from './chrome/keys/combos.js';
import { keyActions } from './chrome/keys/key-actions.js';
import { installKeyRouting } from './chrome/keys/key-dispatch.js';
import { wireHelp } from './chrome/keys/help.js';
import { loadNavigationSettings, readNavigationSettings, storeNavigationFollow } from './chrome/keys/navigation-store.js';
import { chromeCommands } from './chrome/chrome-commands.js';
import { wireTempoInput } from './chrome/edit-wiring.js';
import { restoreLayout } from './chrome/layout.js';
import { buildMenuBar } from './chrome/menubar.js';
import { renderProps, shownClipsKey } from './chrome/props.js';
import { wireStretchSelect } from './chrome/stretch-mode.js';
import { restoreTextSize } from './chrome/text-size.js';
import { wireTimelineMenu } from './chrome/timeline-menu.js';
import { updateEditTools, wireToolbar } from './chrome/toolbar-wiring.js';
import { scheduleUpdateCheck } from './chrome/updates.js';

fillHooks({
  setDirty, renderProps, renderMasterControls, refreshLibRows, updateLibRow,
  updateScrollExtent, updateNavigation, updateEditTools, redraw, revealBeat, showBpm, showLoop, editFlag,
  toast, setStatus, ensureDecoded, saveCache, shareStemTiming, syncStemGroups, stemDir, requestStretch,
  requestAllStretches, restartPlayback, seek, currentBeat, audio, headersScrolled,
  shownClipsKey, storeNavigationFollow, menuShortcut,
  // The empty-project hint stays hidden while a take is recorded.
  showEmptyHint: (shown) => showEmptyHint(shown && !mic.taking),
  // The effects panel follows the headers: bound to the track of its id, or closed once no track
  // has it, whichever road replaced the tracks (an edit, undo, a project opened or started).
  renderHeaders: () => {
    renderHeaders();
    if (ui.fxTrackId != null) renderFx();
  },
  fileItems: fileMenuItems,
});

// The project's keyboard commands, then those that the menus, the toolbar and Find a tool reach
// without a default key.
fillCommands(keyActions);
fillCommands(chromeCommands);

// Load-time steps, in their order: the navigation settings, the stretch and analysis workers, the
// close guard and autosave timer, the host's copy of the settings, then the controls, menus and
// keys.
readNavigationSettings(desktop);
startStretchWorker();
startMeasureWorker();
installCloseGuard();
startAutosave();
loadNavigationSettings();
wireTempoInput();
wireTimelineNavigation();
wireTransport();
wireTools();
wireStretchSelect();
wireTimelineMouse();
wireTimelineMenu();
wireRulerMouse();
wireGoTo();
wireStemsDialog();
wireToolbar();
wireHelp();
wireExportDialog();
$('#exList').addEventListener('click', () => exportTrackList('txt'));
$('#exCue').addEventListener('click', () => exportTrackList('cue'));
wireFxPanel();
wireHeaderPopups();
wireLibrary();
restoreTextSize();
scheduleUpdateCheck();
buildMenuBar();
installKeyRouting();
restoreLayout();
readRecordingOptions();
connectStoredMidi();

// The start sequence: first drawing, the frame loop, the offer to recover unsaved work, and only
// then the project the program was asked to open.
renderHeaders();
renderProps();
updateScrollExtent();
setDirty(false);
renderMasterControls();
updateReopenButton();
startFrameLoop();
offerRecovery(() => openStartupFile(desktop));

wireBeatmapper();
