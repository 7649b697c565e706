// Beats <-> pixels and rows <-> pixels of the timeline, and where the song ends.
import { state, TRACK_H } from '../arrange/model.js';
import { view } from './view.js';
import { clipEnd } from '../arrange/source-timing.js';
import { anySolo } from '../arrange/tracks.js';

export function beatToX(beat) {
  return beat * view.pxPerBeat - view.scrollX;
}

export function xToBeat(x) {
  return (x + view.scrollX) / view.pxPerBeat;
}

export function trackH(row) {
  return state.tracks[row]?.height || TRACK_H;
}

export function trackTop(row) {
  const tracks = state.tracks;
  let y = 0;
  for (let i = 0; i < row; i++) y += i < tracks.length ? trackH(i) : TRACK_H;
  return y;
}

export function rowY(row) {
  return trackTop(row) - view.scrollY;
}

export function rowAt(y) {
  const cy = y + view.scrollY;
  if (cy < 0) return -1;
  let bottom = 0;
  for (let i = 0; i < state.tracks.length; i++) {
    bottom += trackH(i);
    if (cy < bottom) return i;
  }
  return state.tracks.length + Math.floor((cy - bottom) / TRACK_H);
}

export function trackIndex(id) {
  return state.tracks.findIndex((t) => t.id === id);
}

function latestEnd(clips) {
  let end = 0;
  for (const clip of clips) end = Math.max(end, clipEnd(clip));
  return end;
}

export function contentEnd() {
  return latestEnd(state.clips);
}

// The song's end for playback and export: a muted or un-soloed track does not lengthen it.
// The ids of the tracks heard: not muted, and soloed when any track is.
export function audibleTrackIds() {
  const solo = anySolo();
  return new Set(state.tracks.filter((t) => !t.mute && (!solo || t.solo)).map((t) => t.id));
}

export function projectEnd() {
  const audible = audibleTrackIds();
  const heard = state.clips.filter((c) => audible.has(c.trackId));
  return heard.length ? latestEnd(heard) : contentEnd();
}
