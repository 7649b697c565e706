// Files coming in by drag and drop: reading dropped folders, and placing the files on the
// timeline one after another.
import { AUDIO_EXT, editor, state } from '../arrange/model.js';
import { addSourceClip } from '../arrange/placing.js';
import { clipEnd, srcSpanBeats } from '../arrange/source-timing.js';
import { $ } from '../ui/dom.js';
import { ui } from '../ui/ui.js';
import { snap } from '../arrange/snapping.js';
import { rowAt, trackIndex, xToBeat } from '../ui/geometry.js';
import { redraw, view } from '../ui/view.js';
import { addFilesToLibrary } from './file-list.js';

const GHOST_BEATS = 8;
const OVERLAP_EPS = 1e-6;

const readBatch = (reader) => new Promise((resolve, reject) => reader.readEntries(resolve, reject));
const entryFile = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));

// Unreadable entries are skipped without a message.
async function readEntry(entry, prefix, out) {
  try {
    if (entry.isFile) {
      if (AUDIO_EXT.test(entry.name)) out.push({ file: await entryFile(entry), path: prefix + entry.name });
      return;
    }
    if (!entry.isDirectory) return;
    const reader = entry.createReader();
    const children = [];
    for (let batch = await readBatch(reader); batch.length; batch = await readBatch(reader)) children.push(...batch);
    for (const child of children) await readEntry(child, `${prefix}${entry.name}/`, out);
  } catch {
    // skipped
  }
}

// The drop's audio files as list entries. The drop's items can only be read while its event
// runs, so they are taken before the first wait.
export function filesFromDataTransfer(dataTransfer) {
  const entries = [...(dataTransfer.items ?? [])].map((item) => item.webkitGetAsEntry?.()).filter(Boolean);
  if (!entries.length) {
    const files = [...(dataTransfer.files ?? [])].filter((file) => AUDIO_EXT.test(file.name));
    return Promise.resolve(files.map((file) => ({ file, path: file.name })));
  }
  return (async () => {
    const out = [];
    for (const entry of entries) await readEntry(entry, '', out);
    return out;
  })();
}

// Places the sources one after another at `beat`: the first on `firstRow`, each later one on the
// row below the track of the clip placed before. `rowFor(row)` may move a row elsewhere.
export async function placeInSequence(sources, beat, firstRow, rowFor = (row) => row) {
  let row = firstRow;
  for (const src of sources) {
    const clip = await addSourceClip(src, beat, rowFor(row));
    if (clip) row = trackIndex(clip.trackId) + 1;
  }
}

// A row without a track, or whose track has a clip within one bar from the beat, is taken.
export function rowTaken(row, beat) {
  const track = state.tracks[row];
  if (!track) return true;
  const barEnd = beat + state.beatsPerBar;
  return state.clips.some((clip) => clip.trackId === track.id && clipEnd(clip) > beat - OVERLAP_EPS && clip.startBeat < barEnd);
}

function ghostAt(event) {
  const rect = $('#laneWrap').getBoundingClientRect();
  const row = Math.max(0, Math.min(state.tracks.length, rowAt(event.clientY - rect.top)));
  const beat = Math.max(0, snap(xToBeat(event.clientX - rect.left), event.altKey));
  const src = ui.libDragId ? editor.sources.get(ui.libDragId) : null;
  const beats = src && src.duration != null ? srcSpanBeats(src, beat, src.duration) : GHOST_BEATS;
  return { beat, row, beats };
}

async function dropOnLanes(event) {
  const ghost = view.dropGhost;
  view.dropGhost = null;
  redraw();
  if (!ghost) return;
  const src = ui.libDragId ? editor.sources.get(ui.libDragId) : null;
  if (src) {
    await addSourceClip(src, ghost.beat, ghost.row);
    return;
  }
  const sources = addFilesToLibrary(await filesFromDataTransfer(event.dataTransfer));
  await placeInSequence(sources, ghost.beat, ghost.row);
}

export function wireLaneDrops() {
  const lanes = $('#laneWrap');
  lanes.addEventListener('dragover', (event) => {
    event.preventDefault();
    view.dropGhost = ghostAt(event);
    redraw();
  });
  lanes.addEventListener('dragleave', (event) => {
    if (lanes.contains(event.relatedTarget)) return;
    view.dropGhost = null;
    redraw();
  });
  lanes.addEventListener('drop', (event) => {
    event.preventDefault();
    event.stopPropagation();
    dropOnLanes(event);
  });
}

// System files dropped on the list become loose files; a library row dropped there is nothing.
export function wireListDrops() {
  const list = $('#libList');
  const fromSystem = () => !ui.libDragId;
  list.addEventListener('dragover', (event) => {
    if (!fromSystem()) return;
    event.preventDefault();
    list.classList.add('drop-over');
  });
  list.addEventListener('dragleave', (event) => {
    if (!list.contains(event.relatedTarget)) list.classList.remove('drop-over');
  });
  list.addEventListener('drop', async (event) => {
    event.preventDefault();
    event.stopPropagation();
    list.classList.remove('drop-over');
    if (fromSystem()) addFilesToLibrary(await filesFromDataTransfer(event.dataTransfer));
  });
}

// A stray drop anywhere else would navigate the page away to the file.
export function blockStrayDrops() {
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());
}
