// Results of the voice tools go on new tracks right under the original, playing copies of the
// original's clips.
import { afterTrackEdit } from '../arrange/edit.js';
import { newId } from '../arrange/ids.js';
import { editor, state } from '../arrange/model.js';
import { addTrack } from '../arrange/tracks.js';
import { pushUndo } from '../arrange/undo.js';
import { fxOf } from '../arrange/fx-record.js';
import { requestStretch } from '../library/stretch-queue.js';

const deepCopy = (value) => JSON.parse(JSON.stringify(value));

// The selected clips of the clip's source, and the clip itself.
export function clipsToCopy(clip) {
  const same = state.clips.filter((c) => editor.selection.has(c.id) && c.sourceId === clip.sourceId);
  return same.includes(clip) ? same : [...same, clip];
}

// A track at `index` like `from` (voice-over mark, effects), holding copies of `clips` that play
// `src`; the copies are added to the selection.
export function addResultTrack(from, index, name, color, clips, src) {
  const track = addTrack(name, index);
  track.color = color;
  if (from?.voice) track.voice = true;
  track.fx = deepCopy(fxOf(from ?? track));
  for (const c of clips) {
    const copy = { ...c, id: newId('c'), trackId: track.id, sourceId: src.id };
    delete copy.group;
    state.clips.push(copy);
    editor.selection.add(copy.id);
  }
  requestStretch(src);
  return track;
}

export function placeVoice(clip, src, newSrc, label, mute, trackName, color = '#e07ad8') {
  pushUndo();
  const clips = clipsToCopy(clip);
  const from = state.tracks.find((t) => t.id === clip.trackId);
  editor.selection.clear();
  const track = addResultTrack(from, state.tracks.indexOf(from) + 1, trackName || `Voice (${label})`, color, clips, newSrc);
  if (mute && from) from.mute = true;
  afterTrackEdit();
  return track;
}
