// Songs placed on the timeline on the beat, and the tempo commands: the project tempo in force at
// a beat, a file's own tempo and whether it is beat-matched.
import { hooks } from '../hooks.js';
import { projectCursorBeat } from './cursor.js';
import { afterEdit, afterTrackEdit } from './edit.js';
import { fmtBpm, stripExt } from './format.js';
import { newId } from './ids.js';
import { editor, state } from './model.js';
import { clamp, mod, round2, typedNumber } from './numbers.js';
import { firstBeatTime, hasMap, matched, srcBeatAt } from './source-timing.js';
import { addTrack } from './tracks.js';
import { pushUndo } from './undo.js';

const DEFAULT_TRACK_NAME = /^Track \d+$/;

// Where a file's clip starts so that its first beat (with a beat map: its downbeats) lands on
// the chosen spot; whole bars later when the intro would start before 0.
export function placementStart(src, beat) {
  let start = Math.max(0, beat);
  if (!matched(src)) return start;
  const bar = state.beatsPerBar;
  const first = firstBeatTime(src);
  const firstBeat = srcBeatAt(src, first);
  if (hasMap(src)) start += mod(Math.round(firstBeat), bar);
  start -= firstBeat - srcBeatAt(src, 0);
  if (start < 0) start += Math.ceil(-start / bar - 1e-9) * bar;
  return start;
}

export function stemGroupOf(src) {
  const folder = hooks.stemDir(src);
  return folder ? [...editor.sources.values()].filter((other) => hooks.stemDir(other) === folder) : null;
}

async function decodeForPlacing(src) {
  hooks.setStatus('load', `Loading ${src.name}…`);
  try {
    const buffer = await hooks.ensureDecoded(src);
    if (!buffer) throw new Error(`${src.name} has no audio`);
    const stems = stemGroupOf(src);
    if (stems) await hooks.syncStemGroups(stems);
    return buffer;
  } catch {
    return null;
  } finally {
    hooks.setStatus('load', null);
  }
}

// The track under the drop, when it survived the wait; else the track now at that row; else a
// new one after the last.
function placingTrack(dropped, row, src) {
  const track = (dropped && state.tracks.includes(dropped) ? dropped : state.tracks[row]) ?? null;
  if (!track) return addTrack(stripExt(src.name));
  if (DEFAULT_TRACK_NAME.test(track.name) && !state.clips.some((c) => c.trackId === track.id)) track.name = stripExt(src.name);
  return track;
}

export async function addSourceClip(src, beat, row) {
  const dropped = state.tracks[row] ?? null;
  const buffer = await decodeForPlacing(src);
  if (!buffer) {
    hooks.toast(`Could not read ${src.name}`);
    return null;
  }
  src.buffer = buffer;
  pushUndo();
  if (!state.clips.length && src.bpm) {
    setBpm(src.bpm, false, 0);
    hooks.toast(`Project tempo set to ${fmtBpm(state.bpm)} BPM from "${stripExt(src.name)}"`);
  }
  const track = placingTrack(dropped, row, src);
  const clip = { id: newId('c'), trackId: track.id, sourceId: src.id, startBeat: placementStart(src, beat), offset: 0, length: buffer.duration, gain: 1 };
  state.clips.push(clip);
  editor.selection.clear();
  editor.selection.add(clip.id);
  editor.focusTrackId = track.id;
  hooks.requestStretch(src);
  afterTrackEdit();
  hooks.updateLibRow(src);
  return clip;
}

// The change the tempo map uses at a beat: the last by beat after 0, and of several on one beat
// the last in the list, as the map's own segments do.
export function tempoChangeAt(at) {
  let found = null;
  for (const t of state.tempos) if (t.beat > 0 && t.beat <= at && (!found || t.beat >= found.beat)) found = t;
  return found;
}

export function setBpm(value, undoable = true, at = projectCursorBeat()) {
  const v = clamp(round2(typedNumber(value)), 40, 300);
  const change = tempoChangeAt(at);
  const current = change ? change.bpm : state.bpm;
  if (!Number.isFinite(v) || v === current) {
    hooks.showBpm(current);
    return;
  }
  if (undoable) pushUndo();
  if (change) change.bpm = v;
  else state.bpm = v;
  hooks.showBpm(v);
  hooks.requestAllStretches();
  afterEdit();
}

export function setSourceBpm(src, value) {
  const v = round2(Number(value));
  if (!(v >= 20 && v <= 400) || v === src.bpm) return;
  pushUndo();
  src.bpm = v;
  hooks.saveCache(src);
  hooks.shareStemTiming(src);
  hooks.requestStretch(src);
  hooks.updateLibRow(src);
  afterEdit();
}

export function setBeatmatch(src, on) {
  pushUndo();
  src.beatmatch = on;
  hooks.saveCache(src);
  hooks.shareStemTiming(src);
  hooks.requestStretch(src);
  afterEdit();
}
