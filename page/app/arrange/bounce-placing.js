// What a bounce takes (the selected clips, or everything overlapping the loop region) and where
// its result goes: a "Bounce" track below the lowest track that held a bounced clip.
import { afterTrackEdit } from './edit.js';
import { selectedClips } from './groups.js';
import { newId } from './ids.js';
import { editor, state } from './model.js';
import { clipEnd } from './source-timing.js';
import { addTrack } from './tracks.js';
import { pushUndo } from './undo.js';

export const NOTHING_CHOSEN = 'Select clips, or turn on a loop region, to bounce';
export const NOTHING_THERE = 'Nothing to bounce there';

// { a, b, clips } in beats, or the message that refuses.
export function bounceChoice() {
  const selected = selectedClips();
  if (selected.length) {
    return {
      a: Math.min(...selected.map((c) => c.startBeat)),
      b: Math.max(...selected.map(clipEnd)),
      clips: selected,
    };
  }
  const loop = editor.loop;
  if (!loop.on || !(loop.end > loop.start)) return NOTHING_CHOSEN;
  const clips = state.clips.filter((c) => c.startBeat < loop.end && clipEnd(c) > loop.start);
  return clips.length ? { a: loop.start, b: loop.end, clips } : NOTHING_THERE;
}

export function placeBounce(choice, src, duration, replace) {
  pushUndo();
  const lowest = Math.max(...choice.clips.map((c) => state.tracks.findIndex((t) => t.id === c.trackId)));
  if (replace) {
    const gone = new Set(choice.clips.map((c) => c.id));
    state.clips = state.clips.filter((c) => !gone.has(c.id));
  }
  const track = addTrack('Bounce', lowest + 1);
  const clip = { id: newId('c'), trackId: track.id, sourceId: src.id, startBeat: choice.a, offset: 0, length: duration, gain: 1 };
  state.clips.push(clip);
  editor.selection.clear();
  editor.selection.add(clip.id);
  editor.focusTrackId = track.id;
  afterTrackEdit();
  return clip;
}
