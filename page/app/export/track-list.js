// The tracks of a continuous mix: every marker starts one. The split export names and cuts its
// files by these entries.
import { state } from '../arrange/model.js';
import { beatToSec } from '../arrange/tempo-map.js';

const INTRO_AFTER_SEC = 1;
const SHORTEST_TRACK_SEC = 0.5;

export function trackListEntries() {
  if (!state.markers.length) return null;
  const entries = [...state.markers]
    .sort((a, b) => a.beat - b.beat)
    .map((marker) => ({ name: marker.name, sec: beatToSec(marker.beat), beat: marker.beat }));
  if (entries[0].sec > INTRO_AFTER_SEC) entries.unshift({ name: 'Intro', sec: 0, beat: 0 });
  return entries.map((entry, i) => ({ ...entry, name: entry.name || `Track ${i + 1}` }));
}

// The entries' spans clipped to beats a..b, without pieces shorter than half a second.
export function splitTracks(a, b) {
  const entries = trackListEntries() ?? [];
  const tracks = [];
  entries.forEach((entry, i) => {
    const start = Math.max(entry.beat, a);
    const end = Math.min(i + 1 < entries.length ? entries[i + 1].beat : b, b);
    if (end > start && beatToSec(end) - beatToSec(start) >= SHORTEST_TRACK_SEC) tracks.push({ name: entry.name, start, end });
  });
  return tracks;
}

export function trackFileName(index, name, ext) {
  const number = String(index + 1).padStart(2, '0');
  const safe = String(name).replace(/[\\/:*?"<>|]+/g, '-').trim() || 'Track';
  return `${number} - ${safe}.${ext}`;
}

// "01 - Intro.wav" with " (n)" before its extension, n from 1 up to the first name not taken.
// `taken` answers, possibly asynchronously, whether a name is in use.
export async function keepBothName(name, taken) {
  const dot = name.lastIndexOf('.');
  const [stem, ext] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
  for (let n = 1; ; n++) {
    const candidate = `${stem} (${n})${ext}`;
    if (!(await taken(candidate))) return candidate;
  }
}
