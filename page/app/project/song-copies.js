// Song copies beside a project saved on disk: the project-folder question when the file was
// just chosen, the question about songs added since on later saves, and copying the songs.
import { desktop } from '../../desktop.js';
import { editor, state } from '../arrange/model.js';
import { setStatus } from '../ui/feedback.js';
import { baseOf, dirOf } from '../library/paths.js';
import {
  copyFailures, copyingStatus, folderQuestion, hasCopy, newSongCandidates, newSongsQuestion,
  numberedProjectPath, projectPlace, usedSongIds,
} from './copy-rules.js';
import { diskPathOf, usedSources } from './document.js';
import { desktopHandle } from './file-saving.js';
import { askMedia } from './media-question.js';
import { askReplace } from './questions.js';

const COPY_STATUS = 'copyMedia';

// A failed look-up reads as no file.
const infoOf = (path) => desktop.fileInfo(path).catch(() => null);

// Where the moved project file is written; a file already there is replaced or kept beside
// under the first free numbered name, as the user answers. Null when the save is cancelled.
async function movedPath(path) {
  if (!(await infoOf(path))) return path;
  const choice = await askReplace([baseOf(path)]);
  if (choice === 'cancel') return null;
  if (choice === 'replace') return path;
  for (let n = 1; ; n++) {
    const numbered = numberedProjectPath(path, n);
    if (!(await infoOf(numbered))) return numbered;
  }
}

// The first save or Save as: asks, and answers the project file's path (moved into a new
// project folder when copying), or null when the save is cancelled.
async function askProjectFolder(chosenPath, songCount) {
  const place = projectPlace(chosenPath);
  const choice = await askMedia(folderQuestion(songCount, place.folder));
  if (choice === 'cancel') return null;
  const copying = choice === 'copy';
  const path = copying && place.isNew ? await movedPath(place.movedPath) : chosenPath;
  if (!path) return null;
  editor.projectCopyMedia = copying;
  editor.mediaDeclined.clear();
  return path;
}

// Used songs elsewhere on disk with no copy of equal size in `folder` yet.
async function newSongs(folder) {
  const songs = usedSources().map((src) => ({ src, path: diskPathOf(src) }));
  const candidates = newSongCandidates(songs, folder, editor.mediaDeclined);
  const present = await Promise.all(candidates.map(async ({ path }) => {
    const [copy, own] = await Promise.all([infoOf(desktop.join(folder, baseOf(path))), infoOf(path)]);
    return hasCopy(copy, own);
  }));
  return candidates.filter((_, i) => !present[i]).map(({ src, path }) => ({ id: src.id, name: src.name || baseOf(path) }));
}

// A plain save: offers the songs added since; false when the save is cancelled.
async function offerNewSongs(folder) {
  const songs = await newSongs(folder);
  if (!songs.length) return true;
  const choice = await askMedia(newSongsQuestion(songs.map((song) => song.name), folder));
  if (choice === 'cancel') return false;
  if (choice === 'no') for (const song of songs) editor.mediaDeclined.add(song.id);
  return true;
}

// Copies every used song that is not declined into `folder`: source id -> the copy's file name.
async function copySongs(folder) {
  const songs = usedSources().filter((src) => !editor.mediaDeclined.has(src.id));
  const names = new Map();
  let failed = 0;
  for (const [i, src] of songs.entries()) {
    const path = diskPathOf(src);
    if (!path || src.missing) {
      failed++;
      continue;
    }
    setStatus(COPY_STATUS, copyingStatus(i + 1, songs.length));
    try {
      names.set(src.id, await desktop.copyInto(path, folder));
    } catch {
      failed++;
    }
  }
  setStatus(COPY_STATUS, null);
  return { names, failed };
}

// Runs between choosing a desktop target and writing it: the target (possibly moved), the copy
// names for the document and a message about failed copies; null cancels the save.
export async function projectFolderStep(target, justChosen) {
  const songCount = usedSongIds(state.clips).length;
  if (!songCount) return { target, mediaNames: null, notice: null };
  let path = target.handle.path;
  if (justChosen) {
    path = await askProjectFolder(path, songCount);
    if (!path) return null;
  } else if (editor.projectCopyMedia && !(await offerNewSongs(dirOf(path)))) {
    return null;
  }
  if (!editor.projectCopyMedia) return { target, mediaNames: null, notice: null };
  const { names, failed } = await copySongs(dirOf(path));
  return { target: { handle: desktopHandle(path) }, mediaNames: names, notice: failed ? copyFailures(failed) : null };
}
