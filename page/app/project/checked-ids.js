// Ids of a checked project: every track, clip, tempo change, marker and region keeps an id of
// its own (a repeated or missing one is renumbered past every id of the file), and a clip whose
// track is not in the file is left out, so that nothing later meets two records under one id.
import { idNumber } from '../arrange/ids.js';

const LISTS = [['tracks', 't'], ['clips', 'c'], ['tempos', 'tm'], ['markers', 'm'], ['regions', 'region']];

const isId = (id) => typeof id === 'string' || (typeof id === 'number' && Number.isFinite(id));

const fileIds = (project) => [
  ...LISTS.flatMap(([list]) => project[list].map((entry) => entry.id)),
  ...project.clips.map((clip) => clip.group),
];

// New ids that no entry of the file holds: numbered on from its highest id while the numbers
// stay countable (the id counter counts past them after loading), else from 1 on.
function freshIds(project) {
  const taken = new Set(fileIds(project).filter(isId).map(String));
  let next = 1;
  for (const id of fileIds(project)) {
    const value = idNumber(id);
    if (value !== null && value >= next) next = value + 1;
  }
  return (prefix) => {
    for (;;) {
      if (idNumber(next) === null) next = 1;
      const id = `${prefix}${next++}`;
      if (!taken.has(id)) {
        taken.add(id);
        return id;
      }
    }
  };
}

// The project with unique ids and only clips on its tracks, and how many clips were left out.
export function withUniqueIds(project) {
  const freshId = freshIds(project);
  const seen = new Set();
  const out = { ...project };
  for (const [list, prefix] of LISTS) {
    out[list] = project[list].map((entry) => {
      if (isId(entry.id) && !seen.has(entry.id)) {
        seen.add(entry.id);
        return entry;
      }
      const id = freshId(prefix);
      seen.add(id);
      return { ...entry, id };
    });
  }
  const trackIds = new Set(out.tracks.map((track) => track.id));
  const clips = out.clips.filter((clip) => trackIds.has(clip.trackId));
  return { project: { ...out, clips }, clipsLeftOut: out.clips.length - clips.length };
}
