// Sources: one record per audio file known to the page, created once per id.
import { editor } from '../arrange/model.js';
import { requestStretch } from './stretch-queue.js';
import { redraw } from '../ui/view.js';
import { TEMPO_FIELDS } from '../arrange/tempo-fields.js';
import { restoreCache } from './analysis-cache.js';
import { ensureDecoded } from './decoding.js';

const sourceId = (path, folder) => (folder ? `${folder}/${path}` : path);

function newSource(file, path, folder) {
  return {
    id: sourceId(path, folder),
    file,
    path,
    folder,
    name: file ? file.name : path.split('/').pop(),
    size: file ? file.size : 0,
    lastModified: file ? file.lastModified : 0,
    duration: null,
    bpm: null,
    detectedBpm: null,
    firstBeat: 0,
    detectedFirstBeat: null,
    markA: null,
    beatmatch: true,
    buffer: null,
    peaks: null,
    analyzed: false,
    error: false,
    stretches: new Map(),
    stretchPending: new Set(),
    url: null,
    _decoding: null,
    _analysis: null,
  };
}

// The record for a file. An existing real record wins (and keeps its file object); a
// placeholder of a missing file is replaced, handing over the timing it was saved with.
export function makeSource(file, path, folder = null) {
  const id = sourceId(path, folder);
  const existing = editor.sources.get(id);
  if (existing && !existing.missing) return existing;

  const src = newSource(file, path, folder);
  restoreCache(src);
  editor.sources.set(id, src);
  if (existing) {
    for (const field of TEMPO_FIELDS) {
      if (existing[field] != null) src[field] = existing[field];
    }
    // The re-found file may already play in clips: decode it and bring its copies in line.
    setTimeout(() => {
      ensureDecoded(src)
        .then(() => {
          requestStretch(src);
          redraw();
        })
        .catch(() => {});
    }, 0);
  }
  return src;
}

// The library path "{folder}/{file}" for audio made by the program or a tool, kept on the host
// at `serverPath` (null: not saved). When that path already belongs to a source of another file
// (one of the same name made earlier, or audio that could not be saved), the folder is numbered
// " 2", " 3" …, so that each result is a source of its own and earlier clips keep their audio.
export function freeSourcePath(folder, fileName, serverPath, sources = editor.sources) {
  for (let n = 1; ; n++) {
    const path = `${folder}${n > 1 ? ` ${n}` : ''}/${fileName}`;
    const taken = sources.get(path);
    if (!taken || (serverPath != null && taken.serverPath === serverPath)) return path;
  }
}
