// Edits of the selected clips as wholes: pitch, reverse, fades, the two-song transition and
// splitting.
import { hooks } from '../hooks.js';
import { projectCursorBeat } from './cursor.js';
import { afterEdit } from './edit.js';
import { splitPts } from './envelopes.js';
import { stripExt } from './format.js';
import { groupMembers, selectedClips } from './groups.js';
import { newId } from './ids.js';
import { editor, state } from './model.js';
import { clamp } from './numbers.js';
import { clipEnd, clipLenBeats, clipSrcAt } from './source-timing.js';
import { pushUndo } from './undo.js';

const EDGE_EPS = 1e-4;

function stretchSourcesOf(clips) {
  for (const id of new Set(clips.map((c) => c.sourceId))) {
    const src = editor.sources.get(id);
    if (src) hooks.requestStretch(src);
  }
}

export function setClipPitch(semitones) {
  const clips = selectedClips();
  if (!clips.length) return;
  pushUndo();
  const st = clamp(Math.round(semitones), -12, 12);
  for (const c of clips) {
    if (st) c.pitch = st;
    else delete c.pitch;
  }
  stretchSourcesOf(clips);
  afterEdit();
}

export function toggleReverse() {
  const clips = selectedClips();
  if (!clips.length) return;
  pushUndo();
  const on = !clips[0].reverse;
  for (const c of clips) {
    if (on) c.reverse = true;
    else delete c.reverse;
  }
  afterEdit();
}

// A fade shape for the selected clips; a clip without that fade gets a short one so it shows.
export function setFadeCurve(which, curve) {
  const clips = selectedClips();
  if (!clips.length) return;
  pushUndo();
  const [lengthKey, curveKey] = which === 'in' ? ['fadeIn', 'fadeInCurve'] : ['fadeOut', 'fadeOutCurve'];
  for (const c of clips) {
    c[curveKey] = curve;
    if (!c[lengthKey]) c[lengthKey] = Math.min(1, clipLenBeats(c) / 4);
  }
  afterEdit();
}

export function removeFades() {
  const clips = selectedClips();
  if (!clips.length) return;
  pushUndo();
  for (const c of clips) {
    c.fadeIn = 0;
    c.fadeOut = 0;
  }
  afterEdit();
}

const fileTitle = (clip) => stripExt(editor.sources.get(clip.sourceId)?.name ?? String(clip.sourceId));

export function makeTransition(bars) {
  const perSource = new Map();
  for (const c of selectedClips()) perSource.set(c.sourceId, c);
  if (perSource.size < 2) {
    hooks.toast('Select two clips from different songs (Shift+click), then choose Make transition');
    return;
  }
  const [a, b] = [...perSource.values()].sort((x, y) => x.startBeat - y.startBeat);
  const bar = state.beatsPerBar;
  const aEnd = clipEnd(a);
  const start = Math.max(Math.round((aEnd - bars * bar) / bar) * bar, a.startBeat + bar);
  const overlap = aEnd - start;
  if (overlap <= 0) {
    hooks.toast('The first clip is too short for that transition');
    return;
  }
  pushUndo();
  const shift = start - b.startBeat;
  // a may share b's group; it stays where it is, or the overlap would move away with it.
  for (const c of groupMembers(b)) if (c !== a) c.startBeat += shift;
  Object.assign(a, { fadeOut: overlap, fadeOutCurve: 'smooth' });
  Object.assign(b, { fadeIn: Math.min(overlap, clipLenBeats(b)), fadeInCurve: 'smooth' });
  afterEdit();
  hooks.toast(`Transition over ${Math.round(overlap / bar)} bars: "${fileTitle(a)}" fades into "${fileTitle(b)}"`);
}

// The right piece, placed directly after the clip in the list, or null when the beat is not
// inside the clip.
export const splitsAt = (clip, beat) => beat > clip.startBeat + EDGE_EPS && beat < clipEnd(clip) - EDGE_EPS;

export function splitClip(clip, beat) {
  if (!splitsAt(clip, beat)) return null;
  const leftSec = clipSrcAt(clip, beat) - clip.offset;
  const r = beat - clip.startBeat;
  const right = { ...clip, id: newId('c'), startBeat: beat, offset: clip.offset + leftSec, length: clip.length - leftSec, fadeIn: 0 };
  for (const key of ['gainPts', 'panPts']) {
    if (!clip[key]) continue;
    [clip[key], right[key]] = splitPts(clip[key], r);
  }
  clip.length = leftSec;
  clip.fadeOut = 0;
  state.clips.splice(state.clips.indexOf(clip) + 1, 0, right);
  return right;
}

export function splitAtPlayhead() {
  const at = projectCursorBeat();
  const selected = selectedClips();
  const targets = (selected.length ? selected : state.clips).filter((c) => splitsAt(c, at));
  if (!targets.length) {
    hooks.toast('Nothing under the playhead to split');
    return;
  }
  pushUndo();
  editor.selection.clear();
  for (const c of targets) {
    splitClip(c, at);
    editor.selection.add(c.id);
  }
  afterEdit();
}

// The Split tool: a click that would cut nothing takes no undo step, so the redo list and the
// saved mark stay as they were.
export function splitAndSelectLeft(clip, beat) {
  if (!splitsAt(clip, beat)) return false;
  pushUndo();
  splitClip(clip, beat);
  editor.selection.clear();
  editor.selection.add(clip.id);
  hooks.renderProps();
  afterEdit();
  return true;
}
