// The track headers beside the lanes: colour, number, name, mute, solo, effects, automation,
// duplicate and delete, the output meter and the volume and pan sliders. A header is built once
// and brought up to date in place whenever tracks or their settings change; headers out of view
// are built just after the next frame, so a project of many tracks shows sooner, and the first
// ones of a page are built ahead, once it has drawn its first frame. The popups a header opens
// (effects, automation, the track menu) are wired above, in header-popups.js.
import { TRACK_H, editor, state } from '../arrange/model.js';
import { actOn, deleteTrack, duplicateTrack, selectTrack } from '../arrange/tracks.js';
import { applyTrackGains } from '../audio/live-mix.js';
import { fmtDb, fmtPan } from '../ui/levels.js';
import { fxActive } from '../arrange/fx-record.js';
import { MASTER_ID, meterCanvases } from '../audio/meters.js';
import { markMetersLive } from '../timeline/frame.js';
import { trackH } from '../ui/geometry.js';
import { sizeHeaders } from '../timeline/header-sizes.js';
import { startTrackMove } from '../timeline/track-move.js';
import { resetTrackHeight, startTrackResize } from '../timeline/track-resize.js';
import { redraw, view } from '../ui/view.js';
import { timelineCanvas } from '../ui/viewport.js';
import { $, setClass, setText } from '../ui/dom.js';
import { VOL_MAX_DB, VOL_MIN_DB, sliderDb, wireName, wirePan, wireVolume } from './header-controls.js';
import { afterTrackEdit } from '../arrange/edit.js';
import { showEmptyHint } from '../ui/frame-fields.js';
import { mic } from '../audio/mic-input.js';

// One header's fixed markup: its labels and tooltips are the same for every track, and all that
// comes from the track is set afterwards as text and values.
const HEADER_MARKUP = '<div class="thead"><div class="th-swatch"></div>'
  + '<div class="th-top"><span class="th-num"></span>'
  + '<input class="th-name" type="text" title="Click to focus this track; double-click or F2 to rename"></div>'
  + '<div class="th-buttons"><button class="th-mute" title="Mute">M</button><button class="th-solo" title="Solo">S</button>'
  + '<button class="th-fx" title="Filter, bass, treble, echo &amp; reverb">FX</button>'
  + '<button class="th-env" title="Automation: draw volume, pan, filter… changes over time">∿</button>'
  + '<button class="th-dup" title="Duplicate track">⧉</button><button class="th-del" title="Delete track">✕</button></div>'
  + '<div class="th-meter-row"><span class="th-label">Out</span><canvas class="th-meter"></canvas></div>'
  + `<div class="th-vol"><span class="th-label">Vol:</span><input type="range" min="${VOL_MIN_DB}" max="${VOL_MAX_DB}" step="0.1"`
  + ' title="Track volume — double-click for 0 dB"><span class="th-value"></span></div>'
  + '<div class="th-pan"><span class="th-label">Pan:</span><input type="range" min="-1" max="1" step="0.01"'
  + ' title="Pan — double-click to center"><span class="th-value"></span></div>'
  + '<div class="th-resize" title="Drag to resize the track · double-click to reset"></div></div>';

let headerTemplate = null;
// Each header's track as it is at the moment, for the popups its buttons open.
const headerTracks = new WeakMap();

// A new header's elements, copied from the markup parsed once.
function headerTree() {
  if (!headerTemplate) {
    headerTemplate = document.createElement('template');
    headerTemplate.innerHTML = HEADER_MARKUP;
  }
  return document.importNode(headerTemplate.content.firstElementChild, true);
}

// A block that holds a header's place: the headers' sizing gives it the row's height.
const placeholder = () => {
  const block = document.createElement('div');
  block.className = 'th-later';
  return block;
};

// Mute and solo take no undo step.
function toggleFlag(track, flag) {
  const value = !track[flag];
  for (const t of actOn(track)) t[flag] = value;
  renderHeaders();
  applyTrackGains();
  redraw();
}

// The buttons read their track at the click, so they serve whatever record the header shows;
// the FX and automation buttons only show whether their track has them on.
function wireButtons(header, trackOf) {
  const button = (className, onClick) => {
    const b = header.querySelector(className);
    b.addEventListener('click', onClick);
    return b;
  };
  const mute = button('.th-mute', () => toggleFlag(trackOf(), 'mute'));
  const solo = button('.th-solo', () => toggleFlag(trackOf(), 'solo'));
  const fx = header.querySelector('.th-fx');
  const env = header.querySelector('.th-env');
  button('.th-dup', () => duplicateTrack(trackOf()));
  button('.th-del', () => deleteTrack(trackOf()));
  const update = (track) => {
    setClass(mute, 'on', !!track.mute);
    setClass(solo, 'on', !!track.solo);
    setClass(fx, 'on', fxActive(track));
    setClass(env, 'on', !!track.envShow);
  };
  return update;
}

// A press on the header itself selects the track and starts moving it; a press on one of its
// fields or buttons only makes it the focused track.
function wirePress(header, trackOf) {
  header.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    if (event.target.closest('input, button')) {
      if (editor.focusTrackId !== trackOf().id) {
        editor.focusTrackId = trackOf().id;
        for (const other of document.querySelectorAll('#headersInner .thead.focus')) other.classList.remove('focus');
        header.classList.add('focus');
        redraw();
      }
      return;
    }
    if (event.target.closest('.th-resize')) return;
    event.preventDefault();
    timelineCanvas().focus({ preventScroll: true });
    selectTrack(trackOf(), event.shiftKey);
    startTrackMove(trackOf(), event.clientY);
  });
}

function setValue(input, value) {
  if (input.value !== value) input.value = value;
}

// A header's elements and listeners; `update` writes what it shows of a track at a place.
function buildHeader() {
  let current = null;
  const trackOf = () => current;
  const header = headerTree();
  headerTracks.set(header, trackOf);
  const num = header.querySelector('.th-num');
  const name = header.querySelector('.th-name');
  const meter = header.querySelector('.th-meter');
  const volume = header.querySelector('.th-vol input');
  const pan = header.querySelector('.th-pan input');
  const grip = header.querySelector('.th-resize');
  wireName(trackOf, name, afterTrackEdit);
  const updateButtons = wireButtons(header, trackOf);
  wireVolume(trackOf, volume, headerOf);
  wirePan(trackOf, pan);
  grip.addEventListener('mousedown', (event) => {
    event.preventDefault();
    startTrackResize(state.tracks.indexOf(current), event.clientY);
  });
  grip.addEventListener('dblclick', () => resetTrackHeight(state.tracks.indexOf(current)));
  wirePress(header, trackOf);

  // Whatever a rebuilt header would show: an unfinished rename ends without renaming.
  const update = (track, index) => {
    current = track;
    setClass(header, 'focus', track.id === editor.focusTrackId);
    setClass(header, 'sel', editor.trackSel.size > 1 && editor.trackSel.has(track.id));
    if (header.style.getPropertyValue('--track-color') !== track.color) header.style.setProperty('--track-color', track.color);
    setText(num, String(index + 1));
    if (!name.readOnly) name.readOnly = true;
    setValue(name, track.name);
    updateButtons(track);
    setValue(volume, String(sliderDb(track)));
    setText(volume.nextElementSibling, fmtDb(track.volume));
    setValue(pan, String(track.pan ?? 0));
    setText(pan.nextElementSibling, fmtPan(track.pan ?? 0));
  };
  return { header, meter, update };
}

let shownHeaders = new Map();
// Placeholders stand in the panel for headers not built yet.
let waiting = false;

// The headers panel's height, followed without asking for a layout (the window's height until it
// is known); a panel grown over placeholders has them built before it is drawn.
let panelHeight = null;
let panelWatched = false;

function watchPanel() {
  if (panelWatched) return;
  panelWatched = true;
  requestAnimationFrame(() => setTimeout(buildAhead, 0));
  new ResizeObserver(([entry]) => {
    panelHeight = entry.contentRect.height;
    headersScrolled();
  }).observe($('#headers'));
}

// Headers built once the page has drawn its first frame, as many as the panel shows rows of the
// usual height, for the first tracks that need one: the first headers of a page (parsing their
// markup, the code's first run) cost several times what later ones do.
let builtAhead = [];

function buildAhead() {
  if (shownHeaders.size) return;
  const rows = Math.ceil((panelHeight ?? window.innerHeight) / TRACK_H);
  builtAhead = Array.from({ length: rows }, buildHeader);
}

// Which rows the headers panel shows at the vertical scroll.
function rowsInView() {
  const top = view.scrollY;
  const bottom = top + (panelHeight ?? window.innerHeight);
  let y = 0;
  return state.tracks.map((track, index) => {
    const rowTop = y;
    y += trackH(index);
    return rowTop < bottom && y > top;
  });
}

// Headers of tracks that are gone serve new tracks, in their order: building one costs far more
// than filling it, and new tracks in place of old ones leave the panel's children as they are.
// Without `everyRow`, headers still to be built are built only for the rows in view; the others
// wait behind placeholders until the next frame has been drawn or they are needed.
function render(everyRow) {
  watchPanel();
  const inner = $('#headersInner');
  meterCanvases.clear();
  meterCanvases.set(MASTER_ID, $('#masterMeter'));
  const kept = new Map();
  const ids = new Set(state.tracks.map((track) => track.id));
  const gone = [...shownHeaders].filter(([id]) => !ids.has(id)).map(([, entry]) => entry);
  const spare = [...gone, ...builtAhead].values();
  const inView = everyRow ? null : rowsInView();
  let later = false;
  const rows = state.tracks.map((track, index) => {
    let entry = (!kept.has(track.id) && shownHeaders.get(track.id)) || spare.next().value;
    if (!entry && inView && !inView[index]) {
      later = true;
      return placeholder();
    }
    entry ??= buildHeader();
    entry.update(track, index);
    kept.set(track.id, entry);
    meterCanvases.set(track.id, entry.meter);
    return entry.header;
  });
  shownHeaders = kept;
  if (builtAhead.length) builtAhead = builtAhead.filter((entry) => !rows.includes(entry.header));
  const children = inner.children;
  if (rows.length !== children.length || rows.some((row, i) => children[i] !== row)) inner.replaceChildren(...rows);
  inner.style.transform = `translateY(${-view.scrollY}px)`;
  sizeHeaders();
  showEmptyHint(state.clips.length === 0 && !mic.taking);
  markMetersLive();
  if (later && !waiting) requestAnimationFrame(() => setTimeout(completeHeaders, 0));
  waiting = later;
}

export function renderHeaders() {
  render(false);
}

// Builds the headers placeholders still hold.
export function completeHeaders() {
  if (waiting) render(true);
}

// After a scroll: the headers of rows that come into view are built before they are drawn.
export function headersScrolled() {
  if (!waiting) return;
  const children = $('#headersInner').children;
  if (rowsInView().some((shown, index) => shown && !children[index]?.classList.contains('thead'))) completeHeaders();
}

// The track a header element shows, or null for one that shows none yet.
export const trackOfHeader = (header) => headerTracks.get(header)?.() ?? null;

// A track's header, built if it was still to be.
export function headerOf(track) {
  completeHeaders();
  return shownHeaders.get(track.id)?.header ?? null;
}
