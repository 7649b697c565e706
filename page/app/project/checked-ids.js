// Ids of a checked project: every track, clip, tempo change, marker and region keeps an id of
// its own (a repeated or missing one is renumbered past every id of the file), and a clip whose
// track is not in the file is left out, so that nothing later meets two records under one id.
import { idNumber } from '../arrange/ids.js';

const LISTS = [['tracks', 't'], ['clips', 'c'], ['tempos', 'tm'], ['markers', 'm'], ['regions', 'region']];

const isId = (id) => typeof id === 'string' || (typeof id === 'number' && Number.isFinite(id));

function highestId(project) {
  let highest = 0;
  const consider = (id) => {
    const value = idNumber(id);
    if (value !== null && value > highest) highest = value;
  };
  for (const [list] of LISTS) for (const entry of project[list]) consider(entry.id);
  for (const clip of project.clips) consider(clip.group);
  return highest;
}

// The project with unique ids and only clips on its tracks, and how many clips were left out.
export function withUniqueIds(project) {
  let next = highestId(project) + 1;
  const seen = new Set();
  const out = { ...project };
  for (const [list, prefix] of LISTS) {
    out[list] = project[list].map((entry) => {
      if (isId(entry.id) && !seen.has(entry.id)) {
        seen.add(entry.id);
        return entry;
      }
      const id = `${prefix}${next++}`;
      seen.add(id);
      return { ...entry, id };
    });
  }
  const trackIds = new Set(out.tracks.map((track) => track.id));
  const clips = out.clips.filter((clip) => trackIds.has(clip.trackId));
  return { project: { ...out, clips }, clipsLeftOut: out.clips.length - clips.length };
}
