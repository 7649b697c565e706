// The track headers beside the lanes: colour, number, name, mute, solo, effects, automation,
// duplicate and delete, the output meter and the volume and pan sliders. They are rebuilt whole
// whenever tracks or their settings change.
import { editor, state } from '../arrange/model.js';
import { actOn, deleteTrack, duplicateTrack, selectTrack } from '../arrange/tracks.js';
import { applyTrackGains } from '../audio/live-mix.js';
import { fmtDb, fmtPan } from '../audio/levels.js';
import { fxActive } from '../audio/fx-record.js';
import { MASTER_ID, meterCanvases } from '../audio/meters.js';
import { markMetersLive } from '../timeline/frame.js';
import { sizeHeaders } from '../timeline/header-sizes.js';
import { startTrackMove } from '../timeline/track-move.js';
import { resetTrackHeight, startTrackResize } from '../timeline/track-resize.js';
import { redraw, view } from '../timeline/view.js';
import { timelineCanvas } from '../timeline/viewport.js';
import { envMenuItems } from './automation-menu.js';
import { $ } from './dom.js';
import { closeFx, openFx } from './fx-panel.js';
import { showMenu } from './menu.js';
import { openTrackMenu } from './track-items.js';
import { ui } from './ui.js';
import { VOL_MAX_DB, VOL_MIN_DB, sliderDb, wireName, wirePan, wireVolume } from './header-controls.js';
import { afterEdit } from '../arrange/edit.js';
import { showEmptyHint } from './frame.js';

const NAME_TIP = 'Click to focus this track; double-click or F2 to rename';

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text != null) node.textContent = text;
  return node;
}

function button(text, title, className, onClick) {
  const b = el('button', className, text);
  b.title = title;
  b.addEventListener('click', onClick);
  return b;
}

// Mute and solo take no undo step.
function toggleFlag(track, flag) {
  const value = !track[flag];
  for (const t of actOn(track)) t[flag] = value;
  renderHeaders();
  applyTrackGains();
  redraw();
}

function slider(min, max, step, value, title) {
  const input = el('input');
  Object.assign(input, { type: 'range', min: String(min), max: String(max), step: String(step), value: String(value), title });
  return input;
}

function sliderRow(className, label, input, text) {
  const row = el('div', className);
  row.append(el('span', 'th-label', label), input, el('span', 'th-value', text));
  return row;
}

function buttonsRow(track) {
  const row = el('div', 'th-buttons');
  const mute = button('M', 'Mute', 'th-mute', () => toggleFlag(track, 'mute'));
  const solo = button('S', 'Solo', 'th-solo', () => toggleFlag(track, 'solo'));
  const fx = button('FX', 'Filter, bass, treble, echo & reverb', 'th-fx', () => {
    if (ui.fxTrackId === track.id) closeFx();
    else openFx(track, fx);
  });
  const env = button('∿', 'Automation: draw volume, pan, filter… changes over time', 'th-env', () => {
    const box = env.getBoundingClientRect();
    showMenu(box.left, box.bottom + 2, envMenuItems(track));
  });
  mute.classList.toggle('on', !!track.mute);
  solo.classList.toggle('on', !!track.solo);
  fx.classList.toggle('on', fxActive(track));
  env.classList.toggle('on', !!track.envShow);
  row.append(mute, solo, fx, env,
    button('⧉', 'Duplicate track', 'th-dup', () => duplicateTrack(track)),
    button('✕', 'Delete track', 'th-del', () => deleteTrack(track)));
  return row;
}

// A press on the header itself selects the track and starts moving it; a press on one of its
// fields or buttons only makes it the focused track.
function wirePress(header, track) {
  header.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    if (event.target.closest('input, button')) {
      if (editor.focusTrackId !== track.id) {
        editor.focusTrackId = track.id;
        for (const other of document.querySelectorAll('#headersInner .thead.focus')) other.classList.remove('focus');
        header.classList.add('focus');
        redraw();
      }
      return;
    }
    if (event.target.closest('.th-resize')) return;
    event.preventDefault();
    timelineCanvas().focus({ preventScroll: true });
    selectTrack(track, event.shiftKey);
    startTrackMove(track, event.clientY);
  });
  header.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    openTrackMenu(track, event.clientX, event.clientY);
  });
}

function buildHeader(track, index) {
  const header = el('div', 'thead');
  header.classList.toggle('focus', track.id === editor.focusTrackId);
  header.classList.toggle('sel', editor.trackSel.size > 1 && editor.trackSel.has(track.id));
  header.style.setProperty('--track-color', track.color);

  const top = el('div', 'th-top');
  const name = el('input', 'th-name');
  Object.assign(name, { type: 'text', value: track.name, readOnly: true, title: NAME_TIP });
  wireName(track, name, () => {
    renderHeaders();
    afterEdit();
  });
  top.append(el('span', 'th-num', String(index + 1)), name);

  const meter = el('canvas', 'th-meter');
  meterCanvases.set(track.id, meter);
  const meterRow = el('div', 'th-meter-row');
  meterRow.append(el('span', 'th-label', 'Out'), meter);

  const volume = slider(VOL_MIN_DB, VOL_MAX_DB, 0.1, sliderDb(track), 'Track volume — double-click for 0 dB');
  wireVolume(track, volume);
  const pan = slider(-1, 1, 0.01, track.pan ?? 0, 'Pan — double-click to center');
  wirePan(track, pan);

  const grip = el('div', 'th-resize');
  grip.title = 'Drag to resize the track · double-click to reset';
  grip.addEventListener('mousedown', (event) => {
    event.preventDefault();
    startTrackResize(state.tracks.indexOf(track), event.clientY);
  });
  grip.addEventListener('dblclick', () => resetTrackHeight(state.tracks.indexOf(track)));

  header.append(el('div', 'th-swatch'), top, buttonsRow(track), meterRow,
    sliderRow('th-vol', 'Vol:', volume, fmtDb(track.volume)), sliderRow('th-pan', 'Pan:', pan, fmtPan(track.pan ?? 0)), grip);
  wirePress(header, track);
  return header;
}

export function renderHeaders() {
  const inner = $('#headersInner');
  meterCanvases.clear();
  meterCanvases.set(MASTER_ID, $('#masterMeter'));
  const fragment = document.createDocumentFragment();
  state.tracks.forEach((track, index) => fragment.append(buildHeader(track, index)));
  inner.replaceChildren(fragment);
  inner.style.transform = `translateY(${-view.scrollY}px)`;
  sizeHeaders();
  showEmptyHint(state.clips.length === 0);
  markMetersLive();
}
