// Markers, tempo changes and regions: the flags of the time axis, made and removed.
import { hooks } from '../hooks.js';
import { selectionBounds } from './cursor.js';
import { afterEdit } from './edit.js';
import { fmtBpm, fmtTime } from './format.js';
import { newId } from './ids.js';
import { editor, state } from './model.js';
import { snap } from './snapping.js';
import { beatToSec, bpmAt, segAtBeat, tempoSegs } from './tempo-map.js';
import { pushUndo } from './undo.js';

const SAME_BEAT = 1e-6;

const editFlag = (kind, record) => hooks.editFlag?.(kind, record);

export function addMarker(beat, edit = false) {
  pushUndo();
  const marker = { id: newId('m'), beat: Math.max(0, beat), name: '' };
  state.markers.push(marker);
  afterEdit();
  if (edit) editFlag('marker', marker);
  return marker;
}

// A change already there, or the start of the song, is edited instead of doubled.
export function addTempo(beat, ramp = false) {
  const at = snap(beat);
  if (at <= 0) {
    editFlag('tempo0', null);
    return null;
  }
  const existing = state.tempos.find((t) => Math.abs(t.beat - at) <= SAME_BEAT);
  if (existing) {
    editFlag('tempo', existing);
    return existing;
  }
  // Inside a ramp the new change sits on the ramp's line and glides too, so no beat moves.
  const inRamp = segAtBeat(tempoSegs(), at).ramp;
  pushUndo();
  const change = { id: newId('tm'), beat: at, bpm: bpmAt(at), ramp: ramp || inRamp };
  state.tempos.push(change);
  afterEdit();
  editFlag('tempo', change);
  return change;
}

export function toggleRamp(change) {
  pushUndo();
  change.ramp = !change.ramp;
  hooks.requestAllStretches();
  afterEdit();
  const bpm = fmtBpm(change.bpm);
  hooks.toast(change.ramp ? `Tempo now glides to ${bpm} BPM from the previous tempo marker` : `Tempo now jumps to ${bpm} BPM`);
}

export function deleteFlag(kind, record) {
  pushUndo();
  const list = kind === 'marker' ? 'markers' : kind === 'region' ? 'regions' : 'tempos';
  state[list] = state[list].filter((r) => r !== record);
  hooks.requestAllStretches();
  afterEdit();
}

export function regionFromSelection() {
  const bounds = selectionBounds();
  if (!bounds || !(bounds.b > bounds.a)) {
    hooks.toast('Select a time range with Shift+click or Shift+movement, or select clips, then press R.');
    return null;
  }
  pushUndo();
  const region = { id: newId('region'), beat: bounds.a, endBeat: bounds.b, name: `Region ${state.regions.length + 1}` };
  state.regions.push(region);
  afterEdit();
  hooks.toast(`${region.name} created from ${fmtTime(beatToSec(bounds.a))} to ${fmtTime(beatToSec(bounds.b))}. Double-click its teal band to rename it.`);
  return region;
}

export function selectProjectRegion(region) {
  Object.assign(editor.timeSelection, { anchor: region.beat, start: region.beat, end: region.endBeat });
  editor.playhead = region.beat;
  hooks.seek(region.beat);
  hooks.revealBeat(region.beat);
  hooks.redraw();
}

export function loopProjectRegion(region) {
  Object.assign(editor.loop, { start: region.beat, end: region.endBeat, on: true });
  selectProjectRegion(region);
  hooks.showLoop(true);
  hooks.redraw();
  hooks.updateNavigation();
}
