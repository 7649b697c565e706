// Finding a project's saved songs where they are without asking: known to the page already,
// beside the project or at their saved path on disk, or as generated media through the stems
// service.
import { DesktopFile, desktop } from '../../desktop.js';
import { editor } from '../arrange/model.js';
import { makeSource } from '../library/sources.js';
import { stemsApi } from '../stems/stems-api.js';

function sameFile(src, saved) {
  return !src.missing && src.file && src.name === saved.name && (!saved.size || src.size === saved.size);
}

function knownSource(saved) {
  const byId = editor.sources.get(saved.id);
  if (byId && sameFile(byId, saved)) return byId;
  for (const src of editor.sources.values()) if (sameFile(src, saved)) return src;
  return null;
}

async function infoOf(path) {
  try {
    return await desktop.fileInfo(path);
  } catch {
    return null;
  }
}

// Where a saved song may be on disk: its project-folder copy first, then its saved location.
function diskCandidates(saved, projectFolder) {
  const candidates = [];
  if (projectFolder && saved.projPath) {
    candidates.push({ path: desktop.join(projectFolder, saved.projPath), copy: true });
  }
  if (saved.absPath) candidates.push({ path: saved.absPath, copy: false });
  return candidates;
}

// Every candidate's file information, asked all at once: the host answers them side by side.
async function diskInfos(candidateLists) {
  const paths = [...new Set(candidateLists.flat().map((candidate) => candidate.path))];
  const infos = await Promise.all(paths.map(infoOf));
  return new Map(paths.map((path, i) => [path, infos[i]]));
}

// The copy is taken whatever its size; the saved location only when its size still matches.
function fromDisk(saved, candidates, infos, projectFolder) {
  for (const { path, copy } of candidates) {
    const info = infos.get(path);
    if (!info) continue;
    if (!copy && saved.size && info.size !== saved.size) continue;
    const name = desktop.basename(path);
    const file = new DesktopFile(path, name, info.size, info.modified);
    const src = copy
      ? makeSource(file, name, desktop.basename(projectFolder))
      : makeSource(file, saved.path || name, saved.folder);
    src.serverPath = saved.serverPath;
    src.absPath = saved.absPath;
    return src;
  }
  return null;
}

// A stem, tool output, bounce or recording the stems service still has.
async function fromStemsService(saved) {
  const blob = await stemsApi.byPath(saved.serverPath);
  if (!blob) return null;
  const file = new File([blob], saved.name, { type: 'audio/wav', lastModified: saved.lastModified || Date.now() });
  return makeSource(file, saved.path || saved.name);
}

const listed = (src) => editor.libOrder.includes(src.id);

// {found: saved id -> the source that serves it, missing: the saved sources not found}, both in
// file order. Songs from disk and generated media join the library list.
export async function findSongs(sources, projectFolder) {
  const served = new Map(sources.map((saved) => [saved, knownSource(saved)]));
  const unknown = sources.filter((saved) => !served.get(saved));
  const candidates = desktop ? unknown.map((saved) => diskCandidates(saved, projectFolder)) : [];
  const infos = desktop ? await diskInfos(candidates) : new Map();
  for (const [i, saved] of unknown.entries()) {
    const onDisk = desktop ? fromDisk(saved, candidates[i], infos, projectFolder) : null;
    if (onDisk && !listed(onDisk)) editor.libOrder.push(onDisk.id);
    served.set(saved, onDisk ?? (saved.serverPath ? await fromStemsService(saved) : null));
  }
  const found = new Map();
  const missing = [];
  for (const [saved, src] of served) {
    if (!src) {
      missing.push(saved);
      continue;
    }
    found.set(saved.id, src);
    if (saved.serverPath && !listed(src)) editor.libOrder.push(src.id);
  }
  return { found, missing };
}
