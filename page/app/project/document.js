// The project document: built from the arrangement, the view and the used sources. Keys this
// version does not know, read from a newer file, are written back where they were found.
import { DesktopFile } from '../../desktop.js';
import { editor, state } from '../arrange/model.js';
import { projectCursorBeat } from '../timeline/cursor.js';
import { view } from '../ui/view.js';

export const SAVED_SRC_FIELDS = [
  'name', 'path', 'folder', 'size', 'lastModified', 'serverPath', 'bpm', 'detectedBpm',
  'firstBeat', 'detectedFirstBeat', 'markA', 'beatmatch', 'duration', 'beatMap', 'key',
  'stemOf', 'loopKind',
];
export const DOCUMENT_KEYS = ['app', 'version', 'savedAt', 'copyMedia', 'project', 'view', 'sources'];
export const PROJECT_KEYS = ['bpm', 'beatsPerBar', 'tracks', 'clips', 'tempos', 'markers', 'regions', 'master'];
export const VIEW_KEYS = [
  'pxPerBeat', 'scrollX', 'scrollY', 'playhead', 'loop', 'timeSelection', 'snapMode',
  'stretchMode', 'metronomeOn', 'metronomeVol',
];
export const SAVED_SOURCE_KEYS = ['id', ...SAVED_SRC_FIELDS, 'absPath', 'projPath'];

// Keys of the loaded document that this version does not know, by level; those of saved
// sources by the id of the source that serves them.
const emptyUnknown = () => ({ document: {}, project: {}, view: {}, sources: new Map() });
export const loaded = { unknown: emptyUnknown() };

export function forgetUnknownKeys() {
  loaded.unknown = emptyUnknown();
}

// The keys of `record` that are not in `known`, as a record of their own.
export function unknownKeys(record, known) {
  const extra = {};
  for (const [key, value] of Object.entries(record)) if (!known.includes(key)) extra[key] = value;
  return extra;
}

const withUnknown = (record, extra) => {
  for (const [key, value] of Object.entries(extra)) if (!(key in record)) record[key] = value;
  return record;
};

export function diskPathOf(src) {
  if (src?.file instanceof DesktopFile) return src.file.path;
  return src?.serverPath || src?.absPath || null;
}

export function usedSources() {
  const used = [];
  const seen = new Set();
  for (const clip of state.clips) {
    if (seen.has(clip.sourceId)) continue;
    seen.add(clip.sourceId);
    const src = editor.sources.get(clip.sourceId);
    if (src) used.push(src);
  }
  return used;
}

function savedSource(src, mediaNames) {
  const saved = { id: src.id };
  for (const field of SAVED_SRC_FIELDS) saved[field] = src[field] ?? null;
  saved.absPath = diskPathOf(src);
  saved.projPath = mediaNames?.get(src.id) ?? null;
  return withUnknown(saved, loaded.unknown.sources.get(src.id) ?? {});
}

export function projectData(mediaNames = null) {
  const arrangement = {};
  for (const key of PROJECT_KEYS) arrangement[key] = state[key];
  return withUnknown({
    app: 'Corvessa',
    version: 1,
    savedAt: new Date().toISOString(),
    copyMedia: editor.projectCopyMedia,
    project: withUnknown(arrangement, loaded.unknown.project),
    view: withUnknown({
      pxPerBeat: view.pxPerBeat,
      scrollX: view.scrollX,
      scrollY: view.scrollY,
      playhead: projectCursorBeat(),
      loop: { ...editor.loop },
      timeSelection: { ...editor.timeSelection },
      snapMode: editor.snapMode,
      stretchMode: editor.stretchMode,
      metronomeOn: editor.metronomeOn,
      metronomeVol: editor.metronomeVol,
    }, loaded.unknown.view),
    sources: usedSources().map((src) => savedSource(src, mediaNames)),
  }, loaded.unknown.document);
}
