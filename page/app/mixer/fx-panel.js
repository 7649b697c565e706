// The floating effects panel of one track: vocal preset, tone, echo and reverb, each control
// bound to a field of the track's effects record by a dotted key.
import { state } from '../arrange/model.js';
import { pushUndo } from '../arrange/undo.js';
import { ECHO_TIMES, fxOf } from '../arrange/fx-record.js';
import { fxChanged } from '../audio/live-mix.js';
import { setVocalPreset } from '../audio/vocal-actions.js';
import { isVocalPreset, VOCAL_PRESETS } from '../audio/vocal-presets.js';
import { renderHeaders } from './track-headers.js';
import { $ } from '../ui/dom.js';
import { closesOn, hideOwning, showOwning } from '../ui/key-owners.js';
import { ui } from '../ui/ui.js';
import { sliderUndoStep } from '../ui/slider-step.js';

const PANEL_GAP = 8;
const FILTER_NOTCH = 0.04;
// Sliders that rebuild the graph wait for their release before the sound follows.
const ON_RELEASE = new Set(['reverb.size', 'vocal.amount']);
const RESET_ON_DOUBLE_CLICK = new Set(['filter', 'eq.bass', 'eq.treble']);

const percent = (v) => `${Math.round(v * 100)}%`;
const signedDb = (v) => `${v > 0 ? '+' : ''}${v.toFixed(1)} dB`;
const VALUE_TEXT = {
  'reverb.size': (v) => `${v.toFixed(1)} s`,
  'eq.bass': signedDb,
  'eq.treble': signedDb,
  filter: (v) => (Math.abs(v) < 0.005 ? 'Off' : `${v < 0 ? 'LP' : 'HP'} ${Math.round(Math.abs(v) * 100)}%`),
};
export const fxValueText = (key, v) => (VALUE_TEXT[key] ?? percent)(v);

function getKey(fx, key) {
  return key.split('.').reduce((record, part) => record[part], fx);
}

function setKey(fx, key, value) {
  const parts = key.split('.');
  const last = parts.pop();
  parts.reduce((record, part) => record[part], fx)[last] = value;
}

const panelTrack = () => state.tracks.find((t) => t.id === ui.fxTrackId) ?? null;

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text != null) node.textContent = text;
  return node;
}

function section(title, hint, dimmed, toggle) {
  const box = el('div', 'fx-section');
  box.classList.toggle('dim', dimmed);
  const head = el('div', 'fx-head');
  if (toggle) head.append(toggle);
  head.append(el('span', 'fx-title', title));
  if (hint) head.append(el('span', 'fx-hint', hint));
  box.append(head);
  return box;
}

function checkBox(track, key) {
  const box = el('input');
  box.type = 'checkbox';
  box.checked = !!getKey(fxOf(track), key);
  box.dataset.key = key;
  box.addEventListener('change', () => {
    pushUndo();
    setKey(fxOf(track), key, box.checked);
    renderFx();
    renderHeaders();
    fxChanged();
  });
  return box;
}

function sliderRow(track, key, label, min, max, step, title) {
  const row = el('label', 'fx-row');
  const input = el('input');
  Object.assign(input, { type: 'range', min: String(min), max: String(max), step: String(step), value: String(getKey(fxOf(track), key)) });
  input.dataset.key = key;
  if (title) input.title = title;
  const text = el('span', 'fx-value', fxValueText(key, Number(input.value)));
  const takeStep = sliderUndoStep(input, `${track.id} ${key}`);
  input.addEventListener('input', () => {
    takeStep();
    let value = Number(input.value);
    if (key === 'filter' && Math.abs(value) <= FILTER_NOTCH) value = 0;
    setKey(fxOf(track), key, value);
    text.textContent = fxValueText(key, value);
    if (!ON_RELEASE.has(key)) fxChanged();
  });
  input.addEventListener('change', () => {
    fxChanged();
    if (RESET_ON_DOUBLE_CLICK.has(key)) renderHeaders();
  });
  if (RESET_ON_DOUBLE_CLICK.has(key)) {
    input.addEventListener('dblclick', () => {
      takeStep();
      setKey(fxOf(track), key, 0);
      input.value = '0';
      text.textContent = fxValueText(key, 0);
      fxChanged();
      renderHeaders();
    });
  }
  row.append(el('span', 'fx-label', label), input, text);
  return row;
}

function choiceRow(label, options, value, onChange) {
  const row = el('label', 'fx-row');
  const select = el('select');
  for (const [optionValue, text] of options) {
    const option = el('option', null, text);
    option.value = String(optionValue);
    select.append(option);
  }
  select.value = String(value);
  select.addEventListener('change', () => onChange(select.value));
  row.append(el('span', 'fx-label', label), select);
  return row;
}

function vocalSection(track, fx) {
  const box = section('Vocal preset', 'also sets the echo and reverb', !isVocalPreset(fx.vocal.preset));
  const presets = [['off', 'None'], ...Object.entries(VOCAL_PRESETS).map(([key, p]) => [key, p.label])];
  box.append(choiceRow('Style', presets, fx.vocal.preset, (preset) => setVocalPreset(track, preset)),
    sliderRow(track, 'vocal.amount', 'Amount', 0, 1, 0.01, 'How strongly the preset is applied'));
  return box;
}

function toneSection(track) {
  const box = section('Tone', 'double-click a slider to reset', false);
  box.append(sliderRow(track, 'filter', 'Filter', -1, 1, 0.01, 'Left: low-pass (muffled) · centre: off · right: high-pass (thin)'),
    sliderRow(track, 'eq.bass', 'Bass', -15, 15, 0.5), sliderRow(track, 'eq.treble', 'Treble', -15, 15, 0.5));
  return box;
}

function echoSection(track, fx) {
  const box = section('Echo', null, !fx.echo.on, checkBox(track, 'echo.on'));
  const times = ECHO_TIMES.map((t) => [t.beats, t.label]);
  box.append(choiceRow('Time', times, fx.echo.time, (value) => {
    pushUndo();
    fx.echo.time = Number(value);
    fxChanged();
  }), sliderRow(track, 'echo.feedback', 'Repeats', 0, 0.9, 0.01), sliderRow(track, 'echo.mix', 'Amount', 0, 1, 0.01));
  return box;
}

function reverbSection(track, fx) {
  const box = section('Reverb', null, !fx.reverb.on, checkBox(track, 'reverb.on'));
  box.append(sliderRow(track, 'reverb.size', 'Size', 0.3, 8, 0.1), sliderRow(track, 'reverb.mix', 'Amount', 0, 1, 0.01));
  return box;
}

export function renderFx() {
  const panel = $('#fxPop');
  const track = panelTrack();
  if (!track) {
    closeFx();
    return;
  }
  const fx = fxOf(track);
  const head = el('div', 'fx-top');
  const close = el('button', 'fx-close', '✕');
  close.title = 'Close';
  close.addEventListener('click', closeFx);
  head.append(el('span', 'fx-name', `FX — ${track.name}`), close);
  panel.replaceChildren(head, vocalSection(track, fx), toneSection(track), echoSection(track, fx), reverbSection(track, fx),
    el('p', 'fx-hint', 'Tone and effects apply to everything on this track. To effect just one part, split it off and move it to its own track.'));
}

export function openFx(track, anchor) {
  const panel = $('#fxPop');
  ui.fxTrackId = track.id;
  renderFx();
  // Escape closes it and goes no further; other keys still reach the timeline.
  showOwning(panel, closesOn(closeFx), { modal: false });
  const box = anchor.getBoundingClientRect();
  panel.style.left = `${Math.min(box.right + PANEL_GAP, innerWidth - panel.offsetWidth - PANEL_GAP)}px`;
  panel.style.top = `${Math.max(PANEL_GAP, Math.min(box.top - PANEL_GAP, innerHeight - panel.offsetHeight - PANEL_GAP))}px`;
}

export function closeFx() {
  hideOwning($('#fxPop'));
  ui.fxTrackId = null;
}

// A press outside the panel closes it, except on an FX button, which toggles it itself.
export function wireFxPanel() {
  window.addEventListener('mousedown', (event) => {
    if (ui.fxTrackId == null || $('#fxPop').contains(event.target) || event.target.closest?.('.th-fx')) return;
    closeFx();
  }, true);
}
