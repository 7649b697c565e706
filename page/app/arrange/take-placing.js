// Where a recorded take goes: its voice-over track, and the clip placed whole, as the part inside
// a punch range, or as one take track per loop pass with a comp track holding the last; and
// comping a part of another take in later.
import { hooks } from '../hooks.js';
import { afterEdit } from './edit.js';
import { newId } from './ids.js';
import { editor, MIN_TRACK_H, state, TRACK_H } from './model.js';
import { clearRegion, clipPart } from './take-regions.js';
import { beatToSec } from './tempo-map.js';
import { addTrack, trackById } from './tracks.js';
import { pushUndo } from './undo.js';

const VOICE_COLOR = '#ff5f8a';
const TAKE_COLOR = '#c98aa0';
const TAKE_HEIGHT = 0.7;
export const MIN_LOOP_BEATS = 0.25;

// "Voice-over", or "Voice-over 2" and on when there are others.
function addVoiceTrack(numbered = true) {
  const count = state.tracks.filter((t) => t.voice).length + 1;
  const track = addTrack(numbered && count > 1 ? `Voice-over ${count}` : 'Voice-over');
  Object.assign(track, { voice: true, color: VOICE_COLOR });
  return track;
}

// The track a new take goes on: the focused voice-over track (any focused track when punching
// in), else a new one made with its own undo step.
export function chooseTakeTrack(punch) {
  const focused = trackById(editor.focusTrackId);
  if (focused && (focused.voice || punch)) return { track: focused, newTrack: false };
  pushUndo();
  return { track: addVoiceTrack(), newTrack: true };
}

// The track made for a discarded take goes again with the undo step that made it, unless
// something was put on it meanwhile. `undoMark` is that step's snapshot.
export function dropTakeTrack(take, undoStack) {
  if (!take.newTrack || !trackById(take.track.id)) return;
  if (state.clips.some((c) => c.trackId === take.track.id)) return;
  state.tracks = state.tracks.filter((t) => t.id !== take.track.id);
  const at = undoStack.lastIndexOf(take.undoMark);
  if (at >= 0) undoStack.splice(at, 1);
}

// The take's track for placing: the one chosen at the start when it still exists. The undo step
// taken when that track was made covers the placing too.
export function placingTrack(take) {
  const kept = trackById(take.track.id);
  if (kept && take.newTrack) return kept;
  pushUndo();
  return kept ?? addVoiceTrack(false);
}

function select(clip) {
  editor.selection.clear();
  editor.selection.add(clip.id);
}

const loopSeconds = () => beatToSec(editor.loop.end) - beatToSec(editor.loop.start);

// One muted take track per pass below the comp track, which gets a copy of the last take.
function placePasses(track, clip, offsets) {
  const loopSec = loopSeconds();
  const height = Math.max(MIN_TRACK_H, Math.round(TAKE_HEIGHT * (track.height || TRACK_H)));
  const at = state.tracks.indexOf(track);
  const passClip = (trackId, offset) => ({ ...clip, id: newId('c'), trackId, startBeat: editor.loop.start, offset, length: loopSec });
  offsets.forEach((offset, i) => {
    const take = addTrack(`Take ${i + 1}`, at + 1 + i);
    Object.assign(take, { voice: true, takeOf: track.id, color: TAKE_COLOR, mute: true, height });
    state.clips.push(passClip(take.id, offset));
  });
  const comp = passClip(track.id, offsets.at(-1));
  state.clips.push(comp);
  select(comp);
  if (!track.name.startsWith('Comp')) track.name = `Comp (${track.name})`;
}

// Places `clip` (the whole take on `track`); answers what happened: 'takes' with the comp track's
// name, 'punched' with the punch length in seconds, 'missed', or 'whole'. `passOffsets` are the
// offsets of the complete loop passes (null unless loop recording), `punch` the punch range.
export function placeTake(track, clip, { passOffsets = null, punch = null } = {}) {
  if (passOffsets && passOffsets.length >= 2) {
    placePasses(track, clip, passOffsets);
    return { kind: 'takes', count: passOffsets.length, name: track.name };
  }
  if (punch) {
    const part = clipPart(clip, punch.ls, punch.le);
    if (!part) return { kind: 'missed' };
    clearRegion(track.id, punch.ls, punch.le);
    state.clips.push(part);
    select(part);
    return { kind: 'punched', seconds: beatToSec(punch.le) - beatToSec(punch.ls) };
  }
  state.clips.push(clip);
  select(clip);
  return { kind: 'whole' };
}

// The comping action on a take's clip: its part inside the loop region replaces that range on
// the comp track.
export function useTakeForRegion(clip) {
  const take = trackById(clip.trackId);
  const comp = take?.takeOf ? trackById(take.takeOf) : null;
  if (!comp) return hooks.toast("This clip isn't a loop-recording take");
  const { start, end } = editor.loop;
  if (end - start < MIN_LOOP_BEATS) return hooks.toast('Set the loop region (drag on the ruler) over the part to use from this take');
  const part = clipPart(clip, start, end, { trackId: comp.id });
  if (!part) return hooks.toast("This take doesn't reach the loop region");
  pushUndo();
  clearRegion(comp.id, start, end);
  state.clips.push(part);
  afterEdit();
  hooks.toast(`Comp: "${take.name}" used for the loop region on "${comp.name}"`);
}
