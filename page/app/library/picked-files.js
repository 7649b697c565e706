// Loose files picked with "+ Files" or "Import tracks here": in a browser through the files
// input, in the desktop program through the host's dialog, whose paths stay known, so that a
// saved or recovered project finds the files again without asking.
import { DesktopFile, desktop } from '../../desktop.js';
import { AUDIO_EXTENSIONS, state } from '../arrange/model.js';
import { $ } from '../ui/dom.js';
import { ui } from '../ui/ui.js';
import { placeInSequence, rowTaken } from './drops.js';
import { addFilesToLibrary } from './file-list.js';

// A file the host chose, as the library's desktop files are: read only when needed. Null when it
// went away meanwhile.
async function desktopFileAt(path) {
  const info = await desktop.fileInfo(path);
  return info && new DesktopFile(path, desktop.basename(path), info.size, info.modified);
}

// Lets the user pick audio files; they join the library, and a pending import places them.
export async function pickLooseFiles() {
  if (!desktop) {
    $('#filesInput').click();
    return;
  }
  const paths = await desktop.pickOpenFiles('Audio files', AUDIO_EXTENSIONS, { kind: 'songs' });
  if (!paths.length) {
    ui.importAt = null;
    return;
  }
  await takePickedFiles((await Promise.all(paths.map(desktopFileAt))).filter(Boolean));
}

// "+ Files": the picked files join the library only.
export function addMusicFiles() {
  ui.importAt = null;
  return pickLooseFiles();
}

export function importTracksAt(beat, row) {
  ui.importAt = { beat, row };
  return pickLooseFiles();
}

// Picked files, placed when an "Import tracks here" waits for them.
export async function takePickedFiles(files) {
  const sources = addFilesToLibrary(files.map((file) => ({ file, path: file.name })));
  const pending = ui.importAt;
  ui.importAt = null;
  if (!pending) return;
  const freeRow = (row) => (rowTaken(row, pending.beat) ? state.tracks.length : row);
  await placeInSequence(sources, pending.beat, pending.row, freeRow);
}
