// The menu bar's menus, built fresh at each opening from the same item builders as the context
// menus, so their states are always current. Clip, Vocal, AI and Tempo act on the selected clip.
import { desktop } from '../../desktop.js';
import { runCommand } from '../commands.js';
import { fileMenuItems } from '../project/file-actions.js';
import { clearClipPoints } from '../arrange/clip-points.js';
import { splitAtPlayhead } from '../arrange/clip-edits.js';
import { copySelection, cutSelection, deleteSelection, duplicateSelection, paste, selectAll } from '../arrange/clipboard.js';
import { jumpMarker, projectCursorBeat } from '../arrange/cursor.js';
import { addMarker, regionFromSelection } from '../arrange/flag-edits.js';
import { groupSelection, selectedClips, ungroupSelection } from '../arrange/groups.js';
import { editor, state } from '../arrange/model.js';
import { pasteAttrItems } from '../arrange/paste-attributes.js';
import { redo, undo } from '../arrange/undo.js';
import { toggleMetronome } from '../audio/master-strip.js';
import { toggleLoop } from '../audio/transport.js';
import { flipFollowBox } from '../timeline/follow-box.js';
import { backTimelineView } from '../timeline/view-history.js';
import { fitAllTracks, fitLoop, fitSelectedClips, fitWholeSong, resetTimelineView, toggleTimelineFocus, zoomTracks } from '../timeline/scroll-zoom.js';
import { setSnapMode, setTool, togglePanView, toggleSnap } from '../timeline/tools.js';
import { armZoomTool } from '../timeline/zoom-tool.js';
import { view } from '../ui/view.js';
import { clipAiItems, clipPitchItems, clipTempoItems, clipVocalItems, fadeItems, commandItem, moreEditItems } from './clip-items.js';
import { trackMenuItems } from '../mixer/track-items.js';
import { openAbout } from './about.js';
import { openGoTo } from '../timeline/go-to.js';
import { focusProjectPanel } from '../timeline/panel-focus.js';
import { copyDiagnostics } from './diagnostics.js';
import { openExampleSong } from './example-song.js';
import { showHelp } from './keys/help.js';
import { openDonate, openManual, openWebsite } from './links.js';
import { openNavigationSettings } from './keys/navigation-dialog.js';
import { renameFocusedTrack } from './rename-track.js';
import { setStretchMode } from './stretch-mode.js';
import { setTextZoom, TEXT_SIZES, textSize } from './text-size.js';
import { checkForUpdates, checkUpdatesOn, setCheckUpdates } from './updates.js';
import { $ } from '../ui/dom.js';
import { menubarRect } from './menubar-buttons.js';

export const PICK_CLIP = { label: 'Select a clip on the timeline first', disabled: true, run: () => {} };
const off = (label) => ({ label, disabled: true, run: () => {} });
const clickOn = (id) => () => $('#' + id)?.click();
const command = (label, id, key, ...args) => ({ ...commandItem(label, id, ...args), key });
// A list that opens under the menu bar's button of its menu, where the eye already is.
const underMenu = (label, id, menu) => ({ label, run: () => runCommand(id, menubarRect(menu)) });

// The earliest selected clip (the first in the arrangement on a tie).
export function selectedClip() {
  let best = null;
  for (const clip of state.clips) if (editor.selection.has(clip.id) && (!best || clip.startBeat < best.startBeat)) best = clip;
  return best;
}

function fileMenu() {
  return [
    command('New project', 'newProject'),
    command('Open project…', 'open', 'Ctrl+O'),
    underMenu('Open recent…', 'openRecent', 'File'),
    command('Save', 'save', 'Ctrl+S'),
    command('Save as…', 'saveAs', 'Ctrl+Shift+S'),
    '-',
    command('Open a music folder…', 'openFolder'),
    { label: 'Add music files…', run: clickOn('btnAddFiles') },
    '-',
    command('Export (WAV, MP3, mastering)…', 'export'),
  ];
}

function editMenu() {
  const sel = editor.selection.size > 0;
  const picked = selectedClips();
  return [
    { label: 'Undo', key: 'Ctrl+Z', run: undo },
    { label: 'Redo', key: 'Ctrl+Y', run: redo },
    '-',
    { label: 'Cut', key: 'Ctrl+X', disabled: !sel, run: cutSelection },
    { label: 'Copy', key: 'Ctrl+C', disabled: !sel, run: copySelection },
    { label: 'Paste at playhead', key: 'Ctrl+V', run: paste },
    editor.copiedAttrs && sel ? { label: 'Paste attributes', sub: pasteAttrItems() } : off('Paste attributes (copy a clip first)'),
    { label: 'Duplicate', key: 'Ctrl+D', disabled: !sel, run: duplicateSelection },
    { label: 'Delete', key: 'Del', disabled: !sel, run: deleteSelection },
    '-',
    { label: 'Select all', key: 'Ctrl+A', run: selectAll },
    { label: 'Split at playhead', key: 'S', run: splitAtPlayhead },
    { label: 'Group selected clips', key: 'Ctrl+Alt+G', disabled: picked.length < 2, run: groupSelection },
    { label: 'Ungroup', key: 'Ctrl+Alt+Shift+G', disabled: !picked.some((c) => c.group), run: ungroupSelection },
    '-',
    command('MIDI controller…', 'midi'),
  ];
}

function clipMenu() {
  const clip = selectedClip();
  if (!clip) return [PICK_CLIP];
  return [
    { label: 'Pitch', sub: clipPitchItems(clip) },
    { label: 'Fades', sub: fadeItems() },
    ...moreEditItems(clip),
    '-',
    { label: 'Gain line: remove points', run: () => clearClipPoints('gainPts') },
    { label: 'Pan line: reset to centre', run: () => clearClipPoints('panPts') },
    '-',
    { label: 'File', sub: fileMenuItems(editor.sources.get(clip.sourceId)) },
  ];
}

function trackMenu() {
  const track = state.tracks.find((t) => t.id === editor.focusTrackId);
  return [
    { label: 'Add track', run: clickOn('btnAddTrack') },
    { label: 'Rename focused track', key: 'F2', disabled: !state.tracks.length, run: renameFocusedTrack },
    ...(track ? ['-', ...trackMenuItems(track)] : [off('Click a track to work on it')]),
  ];
}

function tempoMenu() {
  const clip = selectedClip();
  const mode = (m, label) => ({ label, checked: editor.stretchMode === m, run: () => setStretchMode(m) });
  return [
    {
      label: 'Set the project tempo…', run: () => {
        const field = $('#bpmInput');
        field?.focus();
        field?.select();
      },
    },
    { label: 'Tempo changes', sub: [mode('pitch', 'Keep pitch'), mode('resample', 'Vinyl (pitch follows)')] },
    '-',
    ...(clip ? clipTempoItems(clip) : [off('Select a clip for the Beatmapper')]),
  ];
}

function playMenu() {
  return [
    { label: 'Go To position…', key: 'Ctrl+G', run: () => openGoTo() },
    { label: 'Previous marker / region edge', key: 'Ctrl+←', run: () => jumpMarker(-1) },
    { label: 'Next marker / region edge', key: 'Ctrl+→', run: () => jumpMarker(1) },
    { label: 'Insert marker at cursor', key: 'M', run: () => addMarker(projectCursorBeat()) },
    { label: 'Create region from selection', key: 'R', run: regionFromSelection },
    { label: editor.playing ? 'Stop' : 'Play', key: 'Space', run: clickOn('btnPlay') },
    { label: 'Stop', run: clickOn('btnStop') },
    { label: 'Go to start', key: 'Home', run: clickOn('btnHome') },
    { label: 'Go to end', key: 'End', run: clickOn('btnEnd') },
    { label: 'Back to the previous edit', key: 'Ctrl+Alt+←', run: clickOn('btnPrevEdit') },
    { label: 'On to the next edit', key: 'Ctrl+Alt+→', run: clickOn('btnNextEdit') },
    '-',
    { label: 'Record from the microphone', key: 'Ctrl+R', run: clickOn('btnRec') },
    underMenu('Choose the microphone…', 'chooseInput', 'Play'),
    { label: 'Loop', key: 'Q', checked: editor.loop.on, run: toggleLoop },
    { label: 'Metronome', key: 'N', checked: editor.metronomeOn, run: toggleMetronome },
  ];
}

function viewMenu() {
  const sel = editor.selection.size > 0 || editor.timeSelection.end > editor.timeSelection.start;
  const panels = ['Timeline', 'Library', 'Settings panel', 'Track headers'].map((label, i) => ({ label, key: `Alt+${i + 1}`, run: () => focusProjectPanel(i + 1) }));
  const sizes = TEXT_SIZES.map(([z, name]) => ({ label: `${name} (${Math.round(z * 100)}%)`, checked: Math.abs(z - textSize.textZoom) < 0.01, run: () => setTextZoom(z) }));
  const snaps = [...($('#snapSelect')?.options ?? [])].map((o) => ({ label: o.text, checked: editor.snapMode === o.value, run: () => setSnapMode(o.value) }));
  const tool = (label, key, name) => ({ label, key, checked: editor.tool === name, run: () => setTool(name) });
  return [
    { label: 'Navigation and keyboard shortcuts…', key: 'Ctrl+Comma', run: openNavigationSettings },
    { label: 'Auto-scroll during playback', key: 'F7', checked: view.followPlayhead, run: flipFollowBox },
    { label: 'Temporary Zoom tool', key: 'Y', run: armZoomTool },
    { label: 'Focus panel', sub: panels },
    { label: 'Text size', sub: sizes },
    '-',
    { label: 'Fit whole song', key: 'Ctrl+0', run: fitWholeSong },
    { label: 'Zoom to selection', key: 'Z', disabled: !sel, run: fitSelectedClips },
    { label: 'Zoom to loop region', key: 'Ctrl+Shift+L', run: fitLoop },
    { label: 'Back to previous view', key: 'Alt+Backspace', disabled: !view.viewHistory.length, run: backTimelineView },
    { label: 'Fit tracks', key: 'Ctrl+Shift+F', run: fitAllTracks },
    { label: 'Reset timeline view', key: 'Ctrl+Alt+0', run: resetTimelineView },
    { label: 'Expand / restore timeline', key: 'F6', run: toggleTimelineFocus },
    { label: 'Hand / pan view tool', key: 'H', checked: editor.tool === 'hand', run: () => setTool(editor.tool === 'hand' ? 'select' : 'hand') },
    '-',
    { label: 'Zoom in', key: '+', run: clickOn('btnZoomIn') },
    { label: 'Zoom out', key: '−', run: clickOn('btnZoomOut') },
    { label: 'Taller tracks', run: () => zoomTracks(1.25) },
    { label: 'Shorter tracks', run: () => zoomTracks(1 / 1.25) },
    '-',
    tool('Select / move tool', 'V', 'select'),
    tool('Split tool', 'C', 'split'),
    { label: view.clipPanView ? 'Show gain lines' : 'Show pan lines', key: 'P', run: togglePanView },
    { label: 'Snapping on/off', key: 'F8', checked: editor.snapMode !== 'off', run: toggleSnap },
    { label: 'Snap to', sub: snaps },
  ];
}

function helpMenu() {
  const noBridge = !desktop;
  const addon = (label, id, ...args) => ({ ...commandItem(label, id, ...args), disabled: noBridge });
  return [
    { label: 'Navigation and keyboard shortcuts…', key: 'Ctrl+Comma', run: openNavigationSettings },
    { label: 'User manual (offline)…', key: 'F1', run: () => openManual(false) },
    { label: 'Latest manual online…', run: () => openManual(true) },
    { label: 'Find a tool…', key: 'Ctrl+K', run: clickOn('btnFind') },
    { label: 'Shortcuts and where to find things…', key: '?', run: showHelp },
    { label: 'Open the example song', run: openExampleSong },
    '-',
    addon('Install stem separation…', 'installAddon', 'stems'),
    addon('Install voice tools…', 'installAddon', 'voice'),
    addon('Remove AI add-ons…', 'removeAddons'),
    '-',
    { label: 'Check for updates now', disabled: noBridge, run: () => checkForUpdates(false) },
    { label: 'Check for updates when Sonavell starts', checked: checkUpdatesOn(), disabled: noBridge, run: () => setCheckUpdates(!checkUpdatesOn()) },
    { label: 'Sonavell website…', run: openWebsite },
    { label: 'Copy diagnostics (for support)', run: copyDiagnostics },
    '-',
    { label: 'Donate (PayPal)…', run: openDonate },
    { label: 'About Sonavell…', run: openAbout },
  ];
}

export const MENUBAR = new Map([
  ['File', fileMenu],
  ['Edit', editMenu],
  ['Clip', clipMenu],
  ['Track', trackMenu],
  ['Vocal', () => {
    const clip = selectedClip();
    return clip ? clipVocalItems(clip) : [PICK_CLIP];
  }],
  ['AI', () => {
    const clip = selectedClip();
    return clip ? clipAiItems(clip) : [PICK_CLIP];
  }],
  ['Tempo', tempoMenu],
  ['Play', playMenu],
  ['View', viewMenu],
  ['Help', helpMenu],
]);
