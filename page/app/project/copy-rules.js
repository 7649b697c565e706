// The rules of keeping song copies beside the project: where the project folder is, which songs
// are offered, and the texts of the questions and messages.
import { baseOf, dirOf } from '../library/paths.js';
import { PROJECT_EXT } from './codec.js';

const NAMES_SHOWN = 6;

const plural = (n, one, many) => (n === 1 ? one : many);
const sameFolder = (a, b) => a.toLowerCase() === b.toLowerCase();
const separatorOf = (path) => (path.includes('\\') && !path.includes('/') ? '\\' : '/');
const joinPath = (dir, name, sep) => (dir.endsWith(sep) ? dir + name : dir + sep + name);

// A file name without its extension; a name whose only dot leads keeps it.
export function withoutExtension(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// Where a project saved at `chosenPath` keeps its songs: the chosen folder itself when it is
// already named like the project, else a new folder of that name inside it, which the project
// file moves into (`movedPath`).
export function projectPlace(chosenPath) {
  const sep = separatorOf(chosenPath);
  const fileName = baseOf(chosenPath);
  const name = fileName.replace(/\.corvessa$/i, '');
  const dir = dirOf(chosenPath) || sep;
  if (sameFolder(baseOf(dir), name)) return { name, folder: dir, isNew: false, movedPath: chosenPath };
  const folder = joinPath(dir, name, sep);
  return { name, folder, isNew: true, movedPath: joinPath(folder, fileName, sep) };
}

// "{name} ({n}).corvessa" beside `path`, for keeping both when the moved file's place is taken.
export function numberedProjectPath(path, n) {
  const dir = dirOf(path);
  const name = `${baseOf(path).replace(/\.corvessa$/i, '')} (${n})${PROJECT_EXT}`;
  return dir ? joinPath(dir, name, separatorOf(path)) : name;
}

// The distinct songs the clips use, in clip order, whether or not a source exists for them.
export const usedSongIds = (clips) => [...new Set(clips.map((clip) => clip.sourceId))];

// Songs that may be new to the project folder: on disk, found, not in `folder` and not
// declined; whether a copy is already there is for the host to tell. `path`: the disk path.
export function newSongCandidates(songs, folder, declined) {
  return songs.filter(({ src, path }) => path && !src.missing && !declined.has(src.id) &&
    !sameFolder(dirOf(path), folder));
}

// Whether the copy beside the project and the song itself both answered with equal sizes.
export const hasCopy = (copyInfo, ownInfo) => Boolean(copyInfo && ownInfo && copyInfo.size === ownInfo.size);

export function folderQuestion(n, folder) {
  return {
    title: 'Save the songs with the project?',
    text: `Make a folder for this project and put the project and copies of its ${n} song ${plural(n, 'file', 'files')} ` +
      `(including ones on muted tracks) in it: ${folder}. Then everything stays together, and it still opens if the originals are moved.`,
    yes: 'Make a project folder with the songs',
    no: 'No, just the project',
  };
}

function namesList(names) {
  const shown = names.slice(0, NAMES_SHOWN).map((name) => `\u201c${withoutExtension(name)}\u201d`).join(', ');
  return names.length > NAMES_SHOWN ? `${shown} and ${names.length - NAMES_SHOWN} more` : shown;
}

export function newSongsQuestion(names, folder) {
  const list = namesList(names);
  if (names.length === 1) {
    return {
      title: 'Add the new song to the project folder?',
      text: `This song isn't in the project folder yet: ${list}. Copy it into ${folder}?`,
      yes: 'Add it to the folder',
      no: 'No, just save',
    };
  }
  return {
    title: `Add the ${names.length} new songs to the project folder?`,
    text: `These songs aren't in the project folder yet: ${list}. Copy them into ${folder}?`,
    yes: 'Add them to the folder',
    no: 'No, just save',
  };
}

export const copyingStatus = (i, n) => `Copying songs to the project folder ${i}/${n}\u2026`;

export const copyFailures = (n) =>
  `${n} ${plural(n, 'song', 'songs')} couldn't be copied (missing or not on disk)`;
