// The menu bar's menus, built fresh at each opening from the same item builders as the context
// menus, so their states are always current. Clip, Vocal, AI and Tempo act on the selected clip.
import { desktop } from '../../desktop.js';
import { commandItem, runCommand } from '../commands.js';
import { fileMenuItems } from '../project/file-actions.js';
import { selectedClips } from '../arrange/groups.js';
import { editor, state } from '../arrange/model.js';
import { pasteAttrItems } from '../arrange/paste-attributes.js';
import { view } from '../ui/view.js';
import { clipAiItems, clipPitchItems, clipTempoItems, clipVocalItems, fadeItems, moreEditItems } from './clip-items.js';
import { trackMenuItems } from '../mixer/track-items.js';
import { TEXT_SIZES, textSize } from './text-size.js';
import { checkUpdatesOn } from './updates.js';
import { $ } from '../ui/dom.js';
import { menubarRect } from './menubar-buttons.js';

export const PICK_CLIP = { label: 'Select a clip on the timeline first', disabled: true, run: () => {} };
const off = (label) => ({ label, disabled: true, run: () => {} });
// An item that runs a command by id, shows `key` and takes the states in `more`.
const command = (label, id, key, more = {}, ...args) => ({ ...commandItem(label, id, ...args), key, ...more });
const toggle = (label, id, key, checked) => command(label, id, key, { checked });
// A list that opens under the menu bar's button of its menu, where the eye already is.
const underMenu = (label, id, menu) => ({ label, id, run: () => runCommand(id, menubarRect(menu)) });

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
    command('Add music files…', 'addFiles'),
    '-',
    command('Export (WAV, MP3, mastering)…', 'export'),
  ];
}

function editMenu() {
  const none = { disabled: editor.selection.size === 0 };
  const picked = selectedClips();
  return [
    command('Undo', 'undo', 'Ctrl+Z'),
    command('Redo', 'redo', 'Ctrl+Y'),
    '-',
    command('Cut', 'cut', 'Ctrl+X', none),
    command('Copy', 'copy', 'Ctrl+C', none),
    command('Paste at playhead', 'paste', 'Ctrl+V'),
    editor.copiedAttrs && !none.disabled ? { label: 'Paste attributes', sub: pasteAttrItems() } : off('Paste attributes (copy a clip first)'),
    command('Duplicate', 'duplicate', 'Ctrl+D', none),
    command('Delete', 'delete', 'Del', none),
    '-',
    command('Select all', 'selectAll', 'Ctrl+A'),
    command('Split at playhead', 'split', 'S'),
    command('Group selected clips', 'group', 'Ctrl+Alt+G', { disabled: picked.length < 2 }),
    command('Ungroup', 'ungroup', 'Ctrl+Alt+Shift+G', { disabled: !picked.some((c) => c.group) }),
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
    command('Gain line: remove points', 'clearPoints', '', {}, 'gainPts'),
    command('Pan line: reset to centre', 'clearPoints', '', {}, 'panPts'),
    '-',
    { label: 'File', sub: fileMenuItems(editor.sources.get(clip.sourceId)) },
  ];
}

function trackMenu() {
  const track = state.tracks.find((t) => t.id === editor.focusTrackId);
  return [
    command('Add track', 'addTrack'),
    command('Rename focused track', 'renameTrack', 'F2', { disabled: !state.tracks.length }),
    ...(track ? ['-', ...trackMenuItems(track)] : [off('Click a track to work on it')]),
  ];
}

function tempoMenu() {
  const clip = selectedClip();
  const mode = (m, label) => command(label, 'stretchMode', '', { checked: editor.stretchMode === m }, m);
  return [
    command('Set the project tempo…', 'setTempo'),
    { label: 'Tempo changes', sub: [mode('pitch', 'Keep pitch'), mode('resample', 'Vinyl (pitch follows)')] },
    '-',
    ...(clip ? clipTempoItems(clip) : [off('Select a clip for the Beatmapper')]),
  ];
}

function playMenu() {
  return [
    command('Go To position…', 'goTo', 'Ctrl+G'),
    command('Previous marker / region edge', 'previousMarker', 'Ctrl+←'),
    command('Next marker / region edge', 'nextMarker', 'Ctrl+→'),
    command('Insert marker at cursor', 'marker', 'M'),
    command('Create region from selection', 'region', 'R'),
    command(editor.playing ? 'Stop' : 'Play', 'play', 'Space'),
    command('Stop', 'stop'),
    command('Go to start', 'home', 'Home'),
    command('Go to end', 'end', 'End'),
    command('Back to the previous edit', 'previousEdit', 'Ctrl+Alt+←'),
    command('On to the next edit', 'nextEdit', 'Ctrl+Alt+→'),
    '-',
    command('Record from the microphone', 'record', 'Ctrl+R'),
    underMenu('Choose the microphone…', 'chooseInput', 'Play'),
    toggle('Loop', 'loop', 'Q', editor.loop.on),
    toggle('Metronome', 'metronome', 'N', editor.metronomeOn),
  ];
}

function viewMenu() {
  const sel = editor.selection.size > 0 || editor.timeSelection.end > editor.timeSelection.start;
  const panels = ['Timeline', 'Library', 'Settings panel', 'Track headers'].map((label, i) => command(label, `panel${i + 1}`, `Alt+${i + 1}`));
  const sizes = TEXT_SIZES.map(([z, name]) => command(`${name} (${Math.round(z * 100)}%)`, 'textSize', '', { checked: Math.abs(z - textSize.textZoom) < 0.01 }, z));
  const snaps = [...($('#snapSelect')?.options ?? [])].map((o) => command(o.text, 'snapTo', '', { checked: editor.snapMode === o.value }, o.value));
  return [
    command('Navigation and keyboard shortcuts…', 'preferences', 'Ctrl+Comma'),
    toggle('Auto-scroll during playback', 'follow', 'F7', view.followPlayhead),
    command('Temporary Zoom tool', 'zoomTool', 'Y'),
    { label: 'Focus panel', sub: panels },
    { label: 'Text size', sub: sizes },
    '-',
    command('Fit whole song', 'fit', 'Ctrl+0'),
    command('Zoom to selection', 'fitSelection', 'Z', { disabled: !sel }),
    command('Zoom to loop region', 'fitLoop', 'Ctrl+Shift+L'),
    command('Back to previous view', 'backView', 'Alt+Backspace', { disabled: !view.viewHistory.length }),
    command('Fit tracks', 'fitTracks', 'Ctrl+Shift+F'),
    command('Reset timeline view', 'resetView', 'Ctrl+Alt+0'),
    command('Expand / restore timeline', 'expand', 'F6'),
    toggle('Hand / pan view tool', 'hand', 'H', editor.tool === 'hand'),
    '-',
    command('Zoom in', 'zoomIn', '+'),
    command('Zoom out', 'zoomOut', '−'),
    command('Taller tracks', 'heightUp'),
    command('Shorter tracks', 'heightDown'),
    '-',
    toggle('Select / move tool', 'selectTool', 'V', editor.tool === 'select'),
    toggle('Split tool', 'splitTool', 'C', editor.tool === 'split'),
    command(view.clipPanView ? 'Show gain lines' : 'Show pan lines', 'pan', 'P'),
    toggle('Snapping on/off', 'snap', 'F8', editor.snapMode !== 'off'),
    { label: 'Snap to', sub: snaps },
  ];
}

function helpMenu() {
  const bridged = { disabled: !desktop };
  const addon = (label, id, ...args) => command(label, id, '', bridged, ...args);
  return [
    command('Navigation and keyboard shortcuts…', 'preferences', 'Ctrl+Comma'),
    command('User manual (offline)…', 'manual', 'F1'),
    command('Latest manual online…', 'latestManual'),
    command('Find a tool…', 'find', 'Ctrl+K'),
    command('Shortcuts and where to find things…', 'help', '?'),
    command('Open the example song', 'exampleSong'),
    '-',
    addon('Install stem separation…', 'installAddon', 'stems'),
    addon('Install voice tools…', 'installAddon', 'voice'),
    addon('Remove AI add-ons…', 'removeAddons'),
    '-',
    command('Check for updates now', 'checkUpdates', '', bridged),
    command('Check for updates when Sonavell starts', 'checkUpdatesAtStart', '', { ...bridged, checked: checkUpdatesOn() }),
    command('Sonavell website…', 'website'),
    command('Copy diagnostics (for support)', 'diagnostics'),
    '-',
    command('Donate (PayPal)…', 'donate'),
    command('About Sonavell…', 'about'),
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
