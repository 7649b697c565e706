// The library panel's list: rows with tempo, key and length, the column heading's sort marks,
// the search and the "Show matches" filter. Rows are rebuilt in one detached fragment (only
// those near the view rendered); single rows are refreshed in place while the analysis fills
// them in.
import { editor, state } from '../arrange/model.js';
import { fmtTime, stripExt } from '../arrange/format.js';
import { $, setClass, setText, setTitle } from '../ui/dom.js';
import { toast } from '../ui/feedback.js';
import { ui } from '../ui/ui.js';
import { keyInfo } from '../arrange/musical-keys.js';
import { sortSources } from './lib-sort.js';
import { placeLibRows } from './row-window.js';
import { isMatch, matchReference, referenceKey } from './matches.js';

const EMPTY_LIBRARY = 'Open a folder of music, or drag audio files here.';
const NO_MATCHES = 'No matches.';
const MATCHES_OFF_TIP = 'Show only songs that mix well with the selected song (similar tempo, compatible key)';
const SORT_MARKS = { 1: '▲', [-1]: '▼' };

const usedSourceIds = () => new Set(state.clips.map((clip) => clip.sourceId));
const folderPart = (path) => path.slice(0, Math.max(0, path.lastIndexOf('/')));

export const previewPlaying = (src) => ui.previewSrc === src && !$('#previewAudio').paused;

function cell(className) {
  const el = document.createElement('span');
  el.className = className;
  return el;
}

// An empty row; `fillLibRow` writes its texts.
// The song of the library's active row, or null.
export function activeLibSource() {
  return editor.sources.get(ui.activeLibId) ?? null;
}

export function buildLibRow(src) {
  const row = document.createElement('div');
  row.className = 'lib-row';
  row.draggable = true;
  row.dataset.id = src.id;
  const play = document.createElement('button');
  play.className = 'lib-play';
  play.title = 'Preview';
  row.append(play, cell('lib-name'), cell('lib-folder'), cell('lib-key'), cell('lib-bpm'), cell('lib-dur'));
  return row;
}

function bpmText(src) {
  if (src.error) return 'err';
  if (src.bpm) return (Math.round(src.bpm * 10) / 10).toFixed(1);
  return src.analyzed ? '?' : '…';
}

function keyText(src, info) {
  if (info) return info.camelot;
  return src.error || (src.analyzed && 'key' in src) ? '' : '…';
}

// What a row shows, in the order of ROW_FIELDS: [cell (-1: the row itself), what is written].
const ROW_FIELDS = [
  [0, 'text'], [0, 'on'], [1, 'text'], [1, 'title'], [2, 'text'], [3, 'text'], [3, 'title'],
  [4, 'text'], [4, 'title'], [4, 'pending'], [5, 'text'], [-1, 'used'], [-1, 'active'],
];

function rowValues(src, used) {
  const playing = previewPlaying(src);
  const info = keyInfo(src.key);
  return [
    playing ? '❚❚' : '▶', playing, stripExt(src.name), src.path, folderPart(src.path),
    keyText(src, info), info ? info.name : '', bpmText(src), src.error ? 'Could not decode this file' : '',
    !src.error && !src.bpm && !src.analyzed, src.duration != null ? fmtTime(src.duration, false) : '',
    used.has(src.id), ui.activeLibId === src.id,
  ];
}

// Each row keeps the values it was last given, so a refresh that changes nothing touches no
// element and costs the same in a list of any length.
const shownValues = new WeakMap();

export function fillLibRow(row, src, used = usedSourceIds()) {
  const values = rowValues(src, used);
  const before = shownValues.get(row);
  shownValues.set(row, values);
  ROW_FIELDS.forEach(([at, what], i) => {
    if (before && before[i] === values[i]) return;
    const node = at < 0 ? row : row.children[at];
    if (what === 'text') setText(node, values[i]);
    else if (what === 'title') setTitle(node, values[i]);
    else setClass(node, what, values[i]);
  });
}

export function updateLibRow(src) {
  const row = ui.libRows.get(src.id);
  if (row) fillLibRow(row, src);
}

export function activateLibRow(src) {
  if (!src) return;
  ui.activeLibId = src.id;
  refreshLibRows();
}

export function refreshLibRows() {
  const used = usedSourceIds();
  for (const [id, row] of ui.libRows) {
    const src = editor.sources.get(id);
    if (src) fillLibRow(row, src, used);
  }
}

function renderHeading() {
  for (const head of document.querySelectorAll('#libHeading [data-sort]')) {
    const sorted = ui.libSort.key === head.dataset.sort;
    head.querySelector('.sort-mark').textContent = sorted ? SORT_MARKS[ui.libSort.dir] : '';
  }
}

const refName = (ref) => stripExt(ref.src.name);

function renderMatchesButton() {
  const button = $('#btnMatches');
  const on = ui.libMatchesOn && !!ui.libMatchRef;
  button.classList.toggle('on', on);
  button.title = on ? `Showing songs that mix with "${refName(ui.libMatchRef)}". Click to show all.` : MATCHES_OFF_TIP;
}

// The sources the list shows, in the order shown.
export function shownSources() {
  const query = $('#libSearch').value.trim().toLowerCase();
  let list = [];
  for (const id of editor.libOrder) {
    const src = editor.sources.get(id);
    if (src && (!query || src.id.toLowerCase().includes(query))) list.push(src);
  }
  if (ui.libMatchesOn && ui.libMatchRef) list = list.filter((src) => isMatch(ui.libMatchRef, src));
  return ui.libSort.key ? sortSources(list, ui.libSort.key, ui.libSort.dir) : list;
}

function note(text) {
  const el = document.createElement('div');
  el.className = 'lib-empty';
  el.textContent = text;
  return el;
}

export function renderLibrary() {
  renderHeading();
  renderMatchesButton();
  const list = shownSources();
  const used = usedSourceIds();
  const fragment = document.createDocumentFragment();
  ui.libRows.clear();
  if (!editor.libOrder.length) fragment.append(note(EMPTY_LIBRARY));
  else if (!list.length) fragment.append(note(NO_MATCHES));
  const rows = list.map((src) => {
    const row = buildLibRow(src);
    fillLibRow(row, src, used);
    ui.libRows.set(src.id, row);
    return row;
  });
  const listEl = $('#libList');
  placeLibRows(listEl, rows);
  fragment.append(...rows);
  listEl.replaceChildren(fragment);
}

function matchesMessage(ref) {
  const tempo = ref.src.bpm ? `${Math.round(ref.src.bpm)} BPM` : '? BPM';
  const key = referenceKey(ref);
  return `Songs that mix with "${refName(ref)}" (${tempo}${key ? `, ${key.camelot}` : ''})`;
}

export function toggleMatches() {
  if (ui.libMatchesOn) {
    ui.libMatchesOn = false;
    ui.libMatchRef = null;
    renderLibrary();
    return;
  }
  const ref = matchReference();
  if (!ref) {
    toast('Select a clip or a library song first, then click Show matches.');
    return;
  }
  ui.libMatchesOn = true;
  ui.libMatchRef = ref;
  renderLibrary();
  toast(matchesMessage(ref));
}
