// A track header's editable controls: the name field, and the volume and pan sliders (volume
// moves every acted-on track by the same dB, so linked tracks keep their differences).
import { actOn } from '../arrange/tracks.js';
import { pushUndo } from '../arrange/undo.js';
import { applyTrackGains } from '../audio/live-mix.js';
import { fmtDb, fmtPan, gainToDb } from '../ui/levels.js';
import { sliderUndoStep } from '../ui/slider-step.js';
import { timelineCanvas } from '../ui/viewport.js';

export const VOL_MIN_DB = -61;
export const VOL_MAX_DB = 12;
const SILENCE_EDGE_DB = 0.05;
const PAN_DETENT = 0.03;

export const sliderDb = (track) => Math.max(VOL_MIN_DB, gainToDb(track.volume));

export function dbToGain(db) {
  return db <= VOL_MIN_DB + SILENCE_EDGE_DB ? 0 : 10 ** (Math.min(VOL_MAX_DB, db) / 20);
}

// The new level of each linked track when this one's slider reads `db`; a silent track (or a
// move from one) keeps the others' levels.
export function linkedLevels(recorded, own, db) {
  const delta = db - recorded.get(own);
  const shift = Number.isFinite(delta) ? delta : 0;
  return new Map([...recorded].map(([track, from]) => [track, track === own ? db : from + shift]));
}

export const panFromSlider = (v) => (Math.abs(v) <= PAN_DETENT ? 0 : v);

const focusTimeline = () => timelineCanvas().focus({ preventScroll: true });

function showVolume(header, track) {
  if (!header) return;
  header.querySelector('.th-vol input').value = String(sliderDb(track));
  header.querySelector('.th-vol .th-value').textContent = fmtDb(track.volume);
}

// The wiring takes the header's current track record, which changes when an undo replaces
// the records while the header stays; `headerOf` finds the header of another linked track.
export function wireVolume(trackOf, slider, headerOf) {
  let recorded = null;
  const levels = () => new Map(actOn(trackOf()).map((t) => [t, gainToDb(t.volume)]));
  const takeStep = sliderUndoStep(slider);
  slider.addEventListener('mousedown', () => (recorded = levels()));
  slider.addEventListener('input', () => {
    takeStep();
    const track = trackOf();
    if (!recorded) recorded = levels();
    for (const [t, db] of linkedLevels(recorded, track, Number(slider.value))) {
      t.volume = dbToGain(db);
      if (t !== track) showVolume(headerOf(t), t);
    }
    slider.nextElementSibling.textContent = fmtDb(track.volume);
    applyTrackGains();
  });
  slider.addEventListener('change', () => (recorded = null));
  slider.addEventListener('dblclick', () => {
    takeStep();
    trackOf().volume = 1;
    showVolume(headerOf(trackOf()), trackOf());
    applyTrackGains();
  });
}

export function wirePan(trackOf, slider) {
  const takeStep = sliderUndoStep(slider);
  slider.addEventListener('input', () => {
    takeStep();
    trackOf().pan = panFromSlider(Number(slider.value));
    slider.nextElementSibling.textContent = fmtPan(trackOf().pan);
    applyTrackGains();
  });
  slider.addEventListener('dblclick', () => {
    takeStep();
    trackOf().pan = 0;
    slider.value = '0';
    slider.nextElementSibling.textContent = fmtPan(0);
    applyTrackGains();
  });
}

// The name field becomes editable, focused and its text selected (a double-click, or F2).
export function editName(field) {
  field.readOnly = false;
  field.focus();
  field.select();
}

// Read-only until a double-click; Enter or Escape (which first restores the track's name, written
// only when the editing ends) ends the editing and goes back to the timeline, and neither reaches
// the shortcuts.
export function wireName(trackOf, field, renamed) {
  field.addEventListener('mousedown', (event) => {
    if (!field.readOnly) return;
    event.preventDefault();
    focusTimeline();
  });
  field.addEventListener('dblclick', () => editName(field));
  field.addEventListener('keydown', (event) => {
    if (field.readOnly) return;
    event.stopPropagation();
    if (event.key === 'Escape') field.value = trackOf().name;
    if (event.key === 'Enter' || event.key === 'Escape') {
      event.preventDefault();
      focusTimeline();
    }
  });
  field.addEventListener('blur', () => {
    if (field.readOnly) return;
    field.readOnly = true;
    const name = field.value;
    const track = trackOf();
    if (!name.trim() || name === track.name) {
      field.value = track.name;
      return;
    }
    pushUndo();
    track.name = name;
    renamed();
  });
}
