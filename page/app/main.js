// The editor's entry: the page's parts in their load order (dsp, desktop, app, beatmapper),
// then the load-time steps and the start sequence. Later parts plug in through `hooks`.
import '../dsp.js';
import { desktop } from '../desktop.js';
import { fillHooks, hooks } from './hooks.js';
import { showBpm, showEmptyHint, showLoop, showTapLabel, showViewControls } from './chrome/frame.js';
import { setStatus, toast } from './chrome/feedback.js';
import { wireEditButtons } from './chrome/edit-wiring.js';
import { groupColor } from './arrange/groups.js';
import { ensureDecoded } from './library/decoding.js';
import { saveCache } from './library/analysis-cache.js';
import { updateNavigation } from './timeline/nav-toolbar.js';
import { openProject, openProjectPath, openRecentMenu, saveProject } from './project/project-files.js';
import { questions } from './project/questions.js';
import { diskPathOf } from './project/document.js';
import { locateMissing } from './project/locate-dialog.js';
import { projectFolderStep } from './project/song-copies.js';
import { copyFileLocation, fileMenuItems, showInFolder } from './project/file-actions.js';
import { okToLeave, setDirty, setProjectName } from './project/unsaved.js';
import { clearAutosave, startAutosave } from './project/autosave.js';
import { installCloseGuard } from './project/close-guard.js';
import { newProject } from './project/new-project.js';
import { offerRecovery } from './project/recovery.js';
import { openExport, wireExportDialog } from './export/export-dialog.js';
import { bounce } from './export/bounce.js';
import { exportTrackList } from './export/track-list-saving.js';
import { runLoadTimeSteps, runStartSequence } from './chrome/startup.js';
import { requestAllStretches, requestStretch } from './library/stretch-queue.js';
import { startStretchWorker } from './library/stretch-runner.js';
import { stretchPendingFor } from './library/stretch-plan.js';
import { frame } from './timeline/frame.js';
import { redraw } from './timeline/view.js';
import { updateScrollExtent } from './timeline/scroll-extent.js';
import { wireTimelineNavigation } from './timeline/timeline-wiring.js';
import { wireLibrary } from './library/library-wiring.js';
import { headerOf, headersScrolled, renderHeaders } from './chrome/track-headers.js';
import { openFx, renderFx, wireFxPanel } from './chrome/fx-panel.js';
import { activateLibRow, refreshLibRows, renderLibrary, updateLibRow } from './library/library-panel.js';
import { importTracksAt } from './library/drops.js';
import { updateReopenButton } from './library/file-list.js';
import { isPreviewed } from './library/preview.js';
import { stemDir, writeStemTiming } from './library/stem-timing.js';
import { editor } from './arrange/model.js';
import { ui } from './chrome/ui.js';
import { shareStemTiming, syncStemGroups } from './library/stem-sync.js';
import { audio, playback } from './audio/playback.js';
import { currentBeat, restartPlayback, seek, stopAndReturn } from './audio/transport.js';
import { defaultFx, fxOf } from './audio/fx-record.js';
import { drawMeters } from './audio/meters.js';
import { drawLoudness } from './audio/loudness.js';
import { renderMasterControls } from './audio/master-strip.js';
import { wireTransport } from './audio/transport-wiring.js';
import { vocalPresetItems } from './audio/vocal-actions.js';
import { revealBeat } from './timeline/cursor.js';
import { showTool, wireTools } from './timeline/tools.js';
import { hideMenu } from './chrome/menu.js';
import { wireTimelineMenu } from './chrome/timeline-menu.js';
import { wireTimelineMouse } from './timeline/mouse-wiring.js';
import { hitTest } from './timeline/hit-test.js';
import { offerAddon, openStems, wireStemsDialog } from './stems/stems-dialog.js';
import { installAddon, removeAddons } from './stems/addons.js';
import { drawEnvelopes, envHit } from './timeline/automation-lines.js';
import { envMenu, startEnvDrag } from './timeline/automation-drag.js';
import { deleteEnvPoint } from './arrange/automation-points.js';
import { editFlag } from './timeline/flag-editor.js';
import { wireRulerMouse } from './timeline/ruler-mouse.js';
import { isTextEntry } from './chrome/text-entry.js';
import { wireGoTo } from './chrome/go-to.js';
import { wireBeatmapper } from '../beatmapper.js';
import { vocalRide } from './voice/vocal-ride.js';
import { connectStoredMidi } from './audio/midi-control.js';
import { openMidi } from './chrome/midi-dialog.js';
import { openMicMenu, readRecordingOptions, wireMicInput } from './audio/mic-input.js';
import { toggleRecording, wireRecording } from './audio/recording.js';
import { useTakeForRegion } from './arrange/take-placing.js';
import { drawLiveTake } from './timeline/live-take.js';
import { $ } from './chrome/dom.js';
import { wireChrome } from './chrome/chrome-wiring.js';
import { openVoice } from './voice/voice-panel.js';
import { openTune } from './voice/tune-panel.js';
import { openCleanup } from './voice/cleanup-panel.js';
import { openHarmony } from './voice/harmony-panel.js';
import { neContextKey, neKeyDown, openNoteEditor } from './voice/note-editor.js';

fillHooks({ showEmptyHint, showBpm, showLoop, toast, setStatus, groupColor, updateNavigation, ensureDecoded, saveCache });
wireEditButtons();
// Beat matching: the stretch worker (started by the load-time steps) and the copies that
// edits, undo and loading request.
fillHooks({ requestAllStretches, requestStretch, startStretchWorker });

// The timeline: drawn by the frame loop whenever an edit marks it dirty.
fillHooks({ frame, redraw, updateScrollExtent, stretchPendingFor, revealBeat });
wireTimelineNavigation();

// Playback: the live audio context (also used for decoding), the transport and the meters.
fillHooks({ audio, currentBeat, playEndBeat: () => playback.endBeat, stopAndReturn, restartPlayback, seek, defaultFx, fxOf });
fillHooks({ drawMeters: () => drawMeters(), drawLoudness: () => drawLoudness(), renderMasterControls, vocalPresetItems });
wireTransport();

// Editing on the timeline: tools, the mouse and the context menus.
fillHooks({ showTool, hideMenus: hideMenu, hitTest });
wireTools();
wireTimelineMouse();
wireTimelineMenu();

// Automation lines over the lanes, the ruler's flags and drags, and the Go To dialog.
fillHooks({ drawAutomation: drawEnvelopes, envHit, startEnvDrag, envMenu, deleteEnvPoint, editFlag, isTextEntry });
wireRulerMouse();
wireGoTo();
fillHooks({ wireBeatmapper, showTapLabel });

// Stem separation from the clip menu; the add-ons from the Help menu.
fillHooks({ openStems, offerAddon, installAddon, removeAddons });
wireStemsDialog();

// Voice tools: the rider works on the page alone; the menus pass the clip, the selection is ridden.
fillHooks({ vocalRide: (_clip, range) => vocalRide(range) });
fillHooks({ openVoice, openTune, openCleanup, openHarmony, openNoteEditor, neKeyDown, neContextKey });

// A MIDI controller: connected at start when a map is stored.
fillHooks({ connectStoredMidi, openMidi });
$('#btnMidi').addEventListener('click', openMidi);

// The recording input and options under the Rec button's "▾".
fillHooks({ readRecordingOptions, openMicMenu });
wireMicInput();
// Voice-over takes: the Rec button, Ctrl+R, the Play menu and MIDI; the live take on its track;
// comping from a take's context menu.
fillHooks({ toggleRecording, drawLiveTake, useTakeForRegion });
wireRecording();

// The chrome: keys and their settings, menus, the properties panel, help and updates.
wireChrome(desktop);

// Projects: the unsaved mark, the question before dropping changes, opening by path.
fillHooks({ setDirty, okToLeave, openProjectPath, showViewControls, newProject, locateMissing });
// Crash protection: the close guard and the autosave copy start while the page loads; the copy
// of a run that did not close properly is offered at the end of the start sequence.
fillHooks({ installCloseGuard: () => { installCloseGuard(); startAutosave(); }, clearAutosave, offerRecovery });
// The top bar's buttons, the menu bar and the keys reach them through the chrome's hooks.
fillHooks({ saveProject, openProject, openRecentMenu: (button = $('#btnRecent')) => openRecentMenu(button.getBoundingClientRect()), openExport });
fillHooks({ setProjectName, diskPathOf });
// Song copies beside a project saved on disk, and every song's file actions in the menus and panel.
fillHooks({ projectFolderStep, fileItems: fileMenuItems, showInFolder, copyFileLocation });
fillHooks({ answerSaveQuestion: (choice) => questions.saveChoice?.(choice) });
fillHooks({ answerReplaceQuestion: (choice) => questions.replaceChoice?.(choice) });

// Export: the dialog, rendering through the playback graph; bounce, the track list and cue sheet.
wireExportDialog();
fillHooks({ bounce });
$('#exList').addEventListener('click', () => exportTrackList('txt'));
$('#exCue').addEventListener('click', () => exportTrackList('cue'));

// The mixer: track headers and the effects panel.
fillHooks({ renderHeaders, headersScrolled, headerOf, renderFx, openFx });
wireFxPanel();

// The library: folders, the list with its rows and preview, drops, and the stems' shared timing.
fillHooks({ refreshLibRows, updateLibRow, activateLibRow, updateReopenButton, isPreviewed, importTracksAt });
fillHooks({ stemDir, syncStemGroups, shareStemTiming, writeStemTiming, renderLibrary });
fillHooks({ activeLibSource: () => editor.sources.get(ui.activeLibId) ?? null });
wireLibrary();

runLoadTimeSteps();
runStartSequence(desktop, (fn) => requestAnimationFrame(fn));
hooks.wireBeatmapper();
