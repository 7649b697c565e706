// The commands, by id, that the menus, the toolbar and Find a tool reach without a default key
// (and the manual and Find a tool, whose code sits here); main.js puts them in the `commands`
// table beside the keyboard's.
import { makeTransition, removeFades, setClipPitch, setFadeCurve, toggleReverse } from '../arrange/clip-edits.js';
import { clearClipPoints } from '../arrange/clip-points.js';
import { repeatSelection } from '../arrange/clipboard.js';
import { pasteAttributes } from '../arrange/paste-attributes.js';
import { setBeatmatch, setBpm } from '../arrange/placing.js';
import { useTakeForRegion } from '../arrange/take-placing.js';
import { addTrackCommand, deleteTrack, duplicateTrack } from '../arrange/tracks.js';
import { openMicMenu } from '../audio/mic-input.js';
import { stopAndReturn } from '../audio/transport.js';
import { setVocalPreset } from '../audio/vocal-actions.js';
import { openBeatmapper } from '../beatmapper/dialog.js';
import { bounce } from '../export/bounce.js';
import { openExport } from '../export/export-dialog.js';
import { openFolder } from '../library/file-list.js';
import { addMusicFiles, importTracksAt } from '../library/picked-files.js';
import { openTrackFx } from '../mixer/track-items.js';
import { copyFileLocation, showInFolder } from '../project/file-actions.js';
import { newProject } from '../project/new-project.js';
import { openRecentMenu } from '../project/project-files.js';
import { installAddon, removeAddons } from '../stems/addons.js';
import { openStems } from '../stems/stems-dialog.js';
import { setSnapMode } from '../timeline/tools.js';
import { resetTrackHeight } from '../timeline/track-resize.js';
import { $ } from '../ui/dom.js';
import { openCleanup } from '../voice/cleanup-panel.js';
import { openHarmony } from '../voice/harmony-panel.js';
import { openNoteEditor } from '../voice/note-editor.js';
import { openTune } from '../voice/tune-panel.js';
import { vocalRide } from '../voice/vocal-ride.js';
import { openVoice } from '../voice/voice-panel.js';
import { openAbout } from './about.js';
import { copyDiagnostics } from './diagnostics.js';
import { focusTempoField } from './edit-wiring.js';
import { openExampleSong } from './example-song.js';
import { openFind } from './find-tool.js';
import { openDonate, openManual, openWebsite } from './links.js';
import { openMidi } from './midi-dialog.js';
import { renameFocusedTrack } from './rename-track.js';
import { setStretchMode } from './stretch-mode.js';
import { setTextZoom } from './text-size.js';
import { checkForUpdates, checkUpdatesOn, setCheckUpdates } from './updates.js';

export const chromeCommands = {
  // the project, its files and the tracks
  newProject: () => newProject(),
  openRecent: (rect = $('#btnRecent').getBoundingClientRect()) => openRecentMenu(rect),
  openFolder: () => openFolder(),
  addFiles: () => addMusicFiles(),
  importTracks: (beat, row) => importTracksAt(beat, row),
  export: () => openExport(),
  showInFolder: (src) => showInFolder(src),
  copyFileLocation: (src) => copyFileLocation(src),
  addTrack: (index) => addTrackCommand(index),
  renameTrack: () => renameFocusedTrack(),
  duplicateTrack: (track) => duplicateTrack(track),
  deleteTrack: (track) => deleteTrack(track),
  trackFx: (track) => openTrackFx(track),
  resetTrackHeight: (index) => resetTrackHeight(index),
  vocalPreset: (track, preset) => setVocalPreset(track, preset),
  // the transport, the microphone and MIDI
  stop: () => stopAndReturn(),
  chooseInput: (rect) => openMicMenu(rect),
  useTake: (clip) => useTakeForRegion(clip),
  midi: () => openMidi(),
  // the selected clips
  clipPitch: (semitones) => setClipPitch(semitones),
  fadeCurve: (which, name) => setFadeCurve(which, name),
  removeFades: () => removeFades(),
  repeat: (times) => repeatSelection(times),
  transition: (bars) => makeTransition(bars),
  reverse: () => toggleReverse(),
  pasteSome: (kind) => pasteAttributes(kind),
  clearPoints: (which) => clearClipPoints(which),
  bounce: (replace) => bounce(replace),
  // the tempo and the Beatmapper
  setTempo: () => focusTempoField(),
  stretchMode: (mode) => setStretchMode(mode),
  beatmatch: (src, on) => setBeatmatch(src, on),
  tempoHere: (bpm, beat) => setBpm(bpm, true, beat),
  beatmapper: (src) => openBeatmapper(src),
  // the AI and voice tools
  stems: (clip) => openStems(clip),
  voice: (clip) => openVoice(clip),
  autotune: (clip) => openTune(clip),
  cleanup: (clip) => openCleanup(clip),
  harmonies: (clip, mode) => openHarmony(clip, mode),
  noteEditor: (clip) => openNoteEditor(clip),
  // The rider works on the selection; the menus pass the clip they were opened on.
  vocalRide: (_clip, range) => vocalRide(range),
  installAddon: (kind) => installAddon(kind),
  removeAddons: () => removeAddons(),
  // the view
  snapTo: (mode) => setSnapMode(mode),
  textSize: (zoom) => setTextZoom(zoom),
  // help
  find: () => openFind(),
  manual: () => openManual(false),
  latestManual: () => openManual(true),
  exampleSong: () => openExampleSong(),
  checkUpdates: () => checkForUpdates(false),
  checkUpdatesAtStart: () => setCheckUpdates(!checkUpdatesOn()),
  website: () => openWebsite(),
  diagnostics: () => copyDiagnostics(),
  donate: () => openDonate(),
  about: () => openAbout(),
};
