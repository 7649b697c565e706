// Turning a checked project document into the editor's state. Finding the songs and building
// the new arrangement happen first; the arrangement and view change only once all of that has
// succeeded.
import { desktop } from '../../desktop.js';
import { locateMissing } from './locate-dialog.js';
import { showBpm, showViewControls } from '../ui/frame-fields.js';
import { renderMasterControls } from '../audio/master-strip.js';
import { stopAndReturn } from '../audio/transport.js';
import { setDirty } from './unsaved.js';
import { defaultMaster, editor, state } from '../arrange/model.js';
import { raiseUidPastLoaded } from '../arrange/ids.js';
import { clearHistory } from '../arrange/undo.js';
import { afterReplace } from '../arrange/edit.js';
import { fxOf } from '../arrange/fx-record.js';
import { ensureDecoded } from '../library/decoding.js';
import { setStatus, toast } from '../ui/feedback.js';
import { view } from '../ui/view.js';
import { checkedDocument } from './checked-document.js';
import { DOCUMENT_KEYS, PROJECT_KEYS, SAVED_SOURCE_KEYS, VIEW_KEYS, loaded, unknownKeys } from './document.js';
import { findSongs } from './find-songs.js';
import { searchRememberedFolders } from './folder-search.js';
import { linedUpText, repairStems } from './stem-repair.js';
import { TEMPO_FIELDS } from '../arrange/tempo-fields.js';

const plural = (n, one, many) => (n === 1 ? one : many);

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

// Finds every song it can, first where it was, then in the remembered folders of the songs'
// old folders, then where the user points; answers saved id -> the source that serves it.
async function foundSongs(sources, projectFolder) {
  const finding = await findSongs(sources, projectFolder);
  if (finding.missing.length) await searchRememberedFolders(finding);
  if (finding.missing.length) await locateMissing(finding);
  return finding.found;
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

// Songs still missing become placeholders under their saved ids; the project's tempo settings
// win over what a found file had cached.
function applySources(sources, found) {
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
  showViewControls();
}

function apply(document, arrangement, name, handle) {
  Object.assign(state, arrangement);
  showBpm(state.bpm);
  renderMasterControls();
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

function report(name, clipsLeftOut) {
  const missing = state.clips.filter((clip) => {
    const src = editor.sources.get(clip.sourceId);
    return !src || src.missing;
  }).length;
  const notes = [`Opened "${name}"`];
  if (missing) notes.push(`${missing} ${plural(missing, 'clip is', 'clips are')} missing audio`);
  if (clipsLeftOut) {
    notes.push(`${clipsLeftOut} ${plural(clipsLeftOut, 'clip on a missing track was', 'clips on missing tracks were')} left out`);
  }
  toast(notes.join(' \u2014 '));
}

// Fails, with the editor untouched, on a document that is no project; other failures of
// finding and decoding audio are absorbed.
export async function loadProject(value, name, handle) {
  const checked = checkedDocument(value);
  if (!checked) throw new Error('That file is not a Sonavell project');
  const { document, clipsLeftOut } = checked;
  if (editor.playing) stopAndReturn();
  setStatus('openProject', 'Opening project\u2026');
  try {
    const projectFolder = handle?.desktop ? desktop.dirname(handle.path) : null;
    const found = await foundSongs(document.sources, projectFolder);
    applySources(document.sources, found);
    const arrangement = newArrangement(document.project, found);
    const linedUp = await repairStems([...new Set(found.values())], arrangement);
    apply(document, arrangement, name, handle);
    await decodeUsed();
    afterReplace();
    setDirty(false);
    report(name, clipsLeftOut);
    if (linedUp) {
      setDirty(true);
      toast(linedUpText(linedUp));
    }
  } finally {
    setStatus('openProject', null);
  }
}
