// Puts the library on the page: the head's buttons and hidden inputs, search, column sort, the
// rows' mouse, drag and menu, the preview player and every drop target.
import { AUDIO_EXT, editor, state } from '../arrange/model.js';
import { $ } from '../ui/dom.js';
import { ui } from '../ui/ui.js';
import { hooks } from '../hooks.js';
import { addSourceClip } from '../arrange/placing.js';
import { projectCursorBeat } from '../arrange/cursor.js';
import { showMenu } from '../ui/menu.js';
import { redraw, view } from '../ui/view.js';
import { blockStrayDrops, wireLaneDrops, wireListDrops } from './drops.js';
import { takePickedFiles } from './picked-files.js';
import { wireRowWindow } from './row-window.js';
import { loadFileList, markFolderLoaded } from './file-list.js';
import { nextSort } from './lib-sort.js';
import { activateLibRow, previewPlaying, renderLibrary, toggleMatches } from './library-panel.js';
import { togglePreview, wirePreviewPlayer } from './preview.js';

// The chosen folder's own name is the first component of every relative path.
function takeFolderInput(input) {
  const files = [...input.files].filter((file) => AUDIO_EXT.test(file.name));
  const first = input.files[0]?.webkitRelativePath ?? '';
  const folderName = first.includes('/') ? first.slice(0, first.indexOf('/')) : '';
  const entries = files.map((file) => {
    const rel = file.webkitRelativePath || '';
    return { file, path: rel.includes('/') ? rel.slice(rel.indexOf('/') + 1) : file.name };
  });
  input.value = '';
  markFolderLoaded();
  loadFileList(entries, folderName);
}

function wireHead() {
  $('#folderInput').addEventListener('change', (event) => takeFolderInput(event.target));
  $('#filesInput').addEventListener('change', (event) => {
    const files = [...event.target.files];
    event.target.value = '';
    takePickedFiles(files);
  });
  $('#btnMatches').addEventListener('click', toggleMatches);
  $('#libSearch').addEventListener('input', renderLibrary);
  $('#libHeading').addEventListener('click', (event) => {
    const head = event.target.closest('[data-sort]');
    if (!head) return;
    ui.libSort = nextSort(ui.libSort, head.dataset.sort);
    renderLibrary();
  });
}

const rowSource = (event) => {
  const row = event.target.closest('.lib-row');
  return row ? editor.sources.get(row.dataset.id) : null;
};

function activate(src) {
  activateLibRow(src);
  hooks.renderProps();
}

const placeOnNewTrack = (src, beat) => addSourceClip(src, beat, state.tracks.length);

function rowMenu(src) {
  const items = [
    { label: 'Add to the timeline at the playhead', run: () => placeOnNewTrack(src, projectCursorBeat()) },
    { label: previewPlaying(src) ? 'Stop preview' : 'Preview', run: () => togglePreview(src) },
  ];
  const files = hooks.fileItems(src);
  return files.length ? [...items, '-', ...files] : items;
}

function wireRows() {
  const list = $('#libList');
  wireRowWindow(list);
  list.addEventListener('dragstart', (event) => {
    const src = rowSource(event);
    if (!src) return;
    ui.libDragId = src.id;
    event.dataTransfer.setData('text/plain', src.id);
    event.dataTransfer.effectAllowed = 'copy';
  });
  list.addEventListener('dragend', () => {
    ui.libDragId = null;
    view.dropGhost = null;
    redraw();
  });
  list.addEventListener('click', (event) => {
    const src = rowSource(event);
    if (!src) return;
    if (event.target.closest('.lib-play')) togglePreview(src);
    else activate(src);
  });
  list.addEventListener('dblclick', (event) => {
    const src = rowSource(event);
    if (src && !event.target.closest('.lib-play')) placeOnNewTrack(src, editor.playhead);
  });
  list.addEventListener('contextmenu', (event) => {
    const src = rowSource(event);
    if (!src) return;
    event.preventDefault();
    activate(src);
    showMenu(event.clientX, event.clientY, rowMenu(src));
  });
}

export function wireLibrary() {
  wireHead();
  wireRows();
  wirePreviewPlayer();
  wireLaneDrops();
  wireListDrops();
  blockStrayDrops();
  renderLibrary();
}
