// The commands whose code sits in the chrome, and those the menus and the toolbar reach
// without a default key, by id; main.js puts them in the `commands` table.
import { clearClipPoints } from '../arrange/clip-points.js';
import { addTrackCommand } from '../arrange/tracks.js';
import { stopAndReturn } from '../audio/transport.js';
import { addMusicFiles } from '../library/picked-files.js';
import { setSnapMode } from '../timeline/tools.js';
import { openAbout } from './about.js';
import { copyDiagnostics } from './diagnostics.js';
import { focusTempoField } from './edit-wiring.js';
import { openExampleSong } from './example-song.js';
import { openFind } from './find-tool.js';
import { openDonate, openManual, openWebsite } from './links.js';
import { renameFocusedTrack } from './rename-track.js';
import { setStretchMode } from './stretch-mode.js';
import { setTextZoom } from './text-size.js';
import { checkForUpdates, checkUpdatesOn, setCheckUpdates } from './updates.js';

export const chromeCommands = {
  find: () => openFind(),
  manual: () => openManual(false),
  latestManual: () => openManual(true),
  renameTrack: () => renameFocusedTrack(),
  stop: () => stopAndReturn(),
  addTrack: () => addTrackCommand(),
  addFiles: () => addMusicFiles(),
  setTempo: () => focusTempoField(),
  stretchMode: (mode) => setStretchMode(mode),
  snapTo: (mode) => setSnapMode(mode),
  textSize: (zoom) => setTextZoom(zoom),
  clearPoints: (which) => clearClipPoints(which),
  exampleSong: () => openExampleSong(),
  checkUpdates: () => checkForUpdates(false),
  checkUpdatesAtStart: () => setCheckUpdates(!checkUpdatesOn()),
  website: () => openWebsite(),
  diagnostics: () => copyDiagnostics(),
  donate: () => openDonate(),
  about: () => openAbout(),
};
