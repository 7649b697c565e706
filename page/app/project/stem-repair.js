// Projects saved before a song's stems shared one timing: each stem was measured on its own, so
// the stems of one song drift apart. Loading gives them the song's timing again and keeps the
// clips that were placed on a stem's own first beat on the beat.
import { syncStemGroups } from '../library/stem-sync.js';
import { stemDir } from '../library/stem-timing.js';

const STEM_NAME = /^(?:vocals|drums|bass|other|instrumental|piano|guitar)\b/i;
const OFFSET_SLACK = 0.0001;
const TEMPO_SLACK = 0.01;

const firstBeatOf = (src) => src.firstBeat ?? 0;

// A stem outside any stems folder (a voice converted from it, say) joins the stems folder of a
// source with its tempo and first beat.
export function linkLooseStems(sources) {
  const dirs = sources.map((src) => [src, stemDir(src)]);
  for (const [src, dir] of dirs) {
    if (dir || !STEM_NAME.test(src.name ?? '')) continue;
    const partner = dirs.find(([other, otherDir]) =>
      other !== src && otherDir && other.bpm === src.bpm && firstBeatOf(other) === firstBeatOf(src));
    if (partner) src.stemOf = partner[1];
  }
}

// `changes`: {src, oldBpm, oldFirstBeat} as the stems' timing answers them.
export function moveClipsToNewFirstBeat(clips, changes) {
  for (const { src, oldFirstBeat } of changes) {
    for (const clip of clips) {
      if (clip.sourceId === src.id && Math.abs(clip.offset - oldFirstBeat) <= OFFSET_SLACK) clip.offset = firstBeatOf(src);
    }
  }
}

// A project tempo taken from a mis-measured stem follows the stem's new tempo, unless the
// project has tempo changes of its own.
export function followedTempo(arrangement, changes) {
  const first = changes[0];
  if (!first || arrangement.tempos.length || first.src.bpm == null) return arrangement.bpm;
  return Math.abs(first.oldBpm - arrangement.bpm) <= TEMPO_SLACK ? first.src.bpm : arrangement.bpm;
}

// Lines up the stems among `sources` and the `arrangement` that plays them; answers how many
// stems changed.
export async function repairStems(sources, arrangement) {
  linkLooseStems(sources);
  const changes = await syncStemGroups(sources);
  moveClipsToNewFirstBeat(arrangement.clips, changes);
  arrangement.bpm = followedTempo(arrangement, changes);
  return changes.length;
}

export const linedUpText = (n) =>
  `Lined up ${n} ${n === 1 ? 'stem' : 'stems'} that were out of time with each other \u2014 save to keep it`;
