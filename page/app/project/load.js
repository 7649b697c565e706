// Turning a checked project document into the editor's state. Finding the songs and building
// the new arrangement happen first; the editor changes only once all of that has succeeded.
import { DesktopFile, desktop } from '../../desktop.js';
import { hooks } from '../hooks.js';
import { defaultMaster, editor, state } from '../arrange/model.js';
import { raiseUidPastLoaded } from '../arrange/ids.js';
import { clearHistory } from '../arrange/undo.js';
import { afterEdit } from '../arrange/edit.js';
import { fxOf } from '../audio/fx-record.js';
import { ensureDecoded } from '../library/decoding.js';
import { makeSource } from '../library/sources.js';
import { setStatus, toast } from '../chrome/feedback.js';
import { view } from '../timeline/view.js';
import { checkedDocument } from './checked-document.js';
import { DOCUMENT_KEYS, PROJECT_KEYS, SAVED_SOURCE_KEYS, VIEW_KEYS, loaded, unknownKeys } from './document.js';
import { TEMPO_FIELDS } from './tempo-fields.js';

const plural = (n, one, many) => (n === 1 ? one : many);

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

// The copy is taken whatever its size; the saved location only when its size still matches.
function fromDisk(saved, candidates, infos, projectFolder) {
  for (const { path, copy } of candidates) {
    const info = infos.get(path);
    if (!info) continue;
    if (!copy && saved.size && info.size !== saved.size) continue;
    const name = desktop.basename(path);
    const file = new DesktopFile(path, name, info.size, info.modified);
    return copy
      ? makeSource(file, name, desktop.basename(projectFolder))
      : makeSource(file, saved.path || name, saved.folder);
  }
  return null;
}

// Every candidate's file information, asked all at once: the host answers them side by side.
async function diskInfos(candidateLists) {
  const paths = [...new Set(candidateLists.flat().map((candidate) => candidate.path))];
  const infos = await Promise.all(paths.map(infoOf));
  return new Map(paths.map((path, i) => [path, infos[i]]));
}

function placeholder(saved) {
  return {
    id: saved.id,
    path: saved.path,
    folder: saved.folder,
    name: saved.name,
    size: saved.size,
    absPath: saved.absPath,
    duration: saved.duration,
    file: null,
    missing: true,
    analyzed: true,
    error: false,
    buffer: null,
    peaks: null,
    stretches: new Map(),
    stretchPending: new Set(),
    url: null,
  };
}

// Saved id -> the source that serves it, in file order; sources made from disk are not yet in
// the library list.
async function findSources(sources, projectFolder) {
  const found = new Map();
  const fromFiles = [];
  const candidates = desktop ? sources.map((saved) => diskCandidates(saved, projectFolder)) : [];
  const infos = desktop ? await diskInfos(candidates) : new Map();
  sources.forEach((saved, i) => {
    const known = knownSource(saved);
    if (known) {
      found.set(saved.id, known);
      return;
    }
    const src = desktop ? fromDisk(saved, candidates[i], infos, projectFolder) : null;
    if (src) {
      found.set(saved.id, src);
      fromFiles.push({ src, saved });
    }
  });
  return { found, fromFiles };
}

function newArrangement(project, found) {
  const servedId = (id) => found.get(id)?.id ?? id;
  return {
    bpm: project.bpm,
    beatsPerBar: project.beatsPerBar,
    tracks: project.tracks.map((track) => {
      fxOf(track);
      return track;
    }),
    clips: project.clips.map((clip) => ({ ...clip, sourceId: servedId(clip.sourceId) })),
    tempos: project.tempos,
    markers: project.markers,
    regions: project.regions,
    master: 'master' in project ? project.master : defaultMaster(),
  };
}

function applySources(sources, found, fromFiles) {
  for (const { src, saved } of fromFiles) {
    src.serverPath = saved.serverPath;
    src.absPath = saved.absPath;
    if (!editor.libOrder.includes(src.id)) editor.libOrder.push(src.id);
  }
  loaded.unknown.sources = new Map();
  for (const saved of sources) {
    let src = found.get(saved.id);
    if (!src) {
      src = placeholder(saved);
      editor.sources.set(saved.id, src);
      found.set(saved.id, src);
    }
    for (const field of TEMPO_FIELDS) if (saved[field] != null) src[field] = saved[field];
    loaded.unknown.sources.set(src.id, unknownKeys(saved, SAVED_SOURCE_KEYS));
  }
}

function applyView(saved) {
  if (saved.pxPerBeat) view.pxPerBeat = saved.pxPerBeat;
  view.scrollX = saved.scrollX ?? 0;
  view.scrollY = saved.scrollY ?? 0;
  editor.playhead = saved.playhead ?? 0;
  Object.assign(editor.timeSelection, { anchor: null, start: editor.playhead, end: editor.playhead });
  const selection = saved.timeSelection;
  if (Number.isFinite(selection?.start) && Number.isFinite(selection?.end)) {
    Object.assign(editor.timeSelection, selection);
  }
  Object.assign(editor.loop, saved.loop ?? {});
  if (saved.snapMode) editor.snapMode = saved.snapMode;
  if (saved.stretchMode) editor.stretchMode = saved.stretchMode;
  editor.metronomeOn = saved.metronomeOn === true;
  if ('metronomeVol' in saved) editor.metronomeVol = saved.metronomeVol;
  hooks.showViewControls();
}

function apply(document, arrangement, found, fromFiles, name, handle) {
  applySources(document.sources, found, fromFiles);
  Object.assign(state, arrangement);
  hooks.showBpm(state.bpm);
  hooks.renderMasterControls();
  raiseUidPastLoaded();
  applyView(document.view ?? {});
  editor.selection.clear();
  editor.trackSel.clear();
  clearHistory();
  editor.focusTrackId = state.tracks[0]?.id ?? null;
  editor.projectName = name;
  editor.projectHandle = handle;
  editor.projectCopyMedia = document.copyMedia;
  editor.mediaDeclined.clear();
  loaded.unknown.document = unknownKeys(document, DOCUMENT_KEYS);
  loaded.unknown.project = unknownKeys(document.project, PROJECT_KEYS);
  loaded.unknown.view = unknownKeys(document.view ?? {}, VIEW_KEYS);
}

async function decodeUsed() {
  const used = [...new Set(state.clips.map((clip) => clip.sourceId))]
    .map((id) => editor.sources.get(id))
    .filter((src) => src && !src.missing);
  for (let i = 0; i < used.length; i++) {
    setStatus('loadAudio', `Loading audio ${i + 1}/${used.length}\u2026`);
    await ensureDecoded(used[i]).catch(() => {});
  }
  setStatus('loadAudio', null);
}

function report(name) {
  const missing = state.clips.filter((clip) => {
    const src = editor.sources.get(clip.sourceId);
    return !src || src.missing;
  }).length;
  if (!missing) return toast(`Opened "${name}"`);
  toast(`Opened "${name}" \u2014 ${missing} ${plural(missing, 'clip is', 'clips are')} missing audio`);
}

// Fails, with the editor untouched, on a document that is no project; other failures of
// finding and decoding audio are absorbed.
export async function loadProject(value, name, handle) {
  const document = checkedDocument(value);
  if (!document) throw new Error('That file is not a Sonavell project');
  if (editor.playing) hooks.stopAndReturn();
  setStatus('openProject', 'Opening project\u2026');
  try {
    const projectFolder = handle?.desktop ? desktop.dirname(handle.path) : null;
    const { found, fromFiles } = await findSources(document.sources, projectFolder);
    const arrangement = newArrangement(document.project, found);
    apply(document, arrangement, found, fromFiles, name, handle);
    await decodeUsed();
    hooks.renderHeaders();
    hooks.refreshLibRows();
    hooks.requestAllStretches();
    afterEdit();
    hooks.updateScrollExtent();
    hooks.setDirty(false);
    report(name);
  } finally {
    setStatus('openProject', null);
  }
}
