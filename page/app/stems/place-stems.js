// Stems on new tracks under the song's track: a copy of every selected clip of the song on each,
// in one undo step.
import { fxOf } from '../arrange/fx-record.js';
import { requestStretch } from '../library/stretch-queue.js';
import { afterTrackEdit } from '../arrange/edit.js';
import { copyClip, selectedClips } from '../arrange/groups.js';
import { editor, state } from '../arrange/model.js';
import { addTrack, trackById } from '../arrange/tracks.js';
import { pushUndo } from '../arrange/undo.js';

export const STEM_COLORS = {
  vocals: '#ff5f8a',
  drums: '#ff8a4f',
  bass: '#4fb3ff',
  other: '#7ddc6f',
  guitar: '#ffd84f',
  piano: '#c792ff',
  instrumental: '#4fe0d0',
};

const deepCopy = (value) => JSON.parse(JSON.stringify(value));
const trackName = (stem) => stem.charAt(0).toUpperCase() + stem.slice(1);

// `stemSrcs`: [{ stem, src }] in the order of the stems.
export function placeStems(clip, src, stemSrcs, muteOriginal) {
  pushUndo();
  const songClips = selectedClips().filter((c) => c.sourceId === src.id);
  if (!songClips.some((c) => c.id === clip.id)) songClips.push(clip);
  const songTrack = trackById(clip.trackId);
  let at = songTrack ? state.tracks.indexOf(songTrack) + 1 : state.tracks.length;
  editor.selection.clear();
  for (const { stem, src: stemSrc } of stemSrcs) {
    const track = addTrack(trackName(stem), at++);
    if (STEM_COLORS[stem]) track.color = STEM_COLORS[stem];
    if (songTrack) track.fx = deepCopy(fxOf(songTrack));
    for (const from of songClips) {
      const copy = { ...copyClip(from), trackId: track.id, sourceId: stemSrc.id };
      delete copy.group;
      state.clips.push(copy);
      editor.selection.add(copy.id);
    }
    requestStretch(stemSrc);
  }
  if (muteOriginal && songTrack) songTrack.mute = true;
  afterTrackEdit();
}
