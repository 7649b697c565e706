// Brings each file's stretched copies in line with the arrangement: drops the copies no longer
// needed, queues the missing ones (whole-file copies first) and works the queue one job at a
// time. Offline rendering and bounce wait on `stretchQueue` and `stretchWork.stretching`.
import { editor, state } from '../arrange/model.js';
import { stripExt } from '../arrange/format.js';
import { hooks } from '../hooks.js';
import { setStatus, toast } from '../ui/feedback.js';
import { makeBuffer } from './buffers.js';
import { isUsed } from './source-use.js';
import { neededJobs } from './stretch-plan.js';
import { runStretch } from './stretch-runner.js';

const MANY_PIECES = 3;

export const stretchQueue = [];
export const stretchWork = { stretching: false };

const wholeFile = (job) => job.end === Infinity;

export function requestStretch(src) {
  const jobs = neededJobs(src);
  const keys = new Set(jobs.map((job) => job.key));
  for (const key of [...src.stretches.keys()]) if (!keys.has(key)) src.stretches.delete(key);
  for (const job of [...jobs.filter(wholeFile), ...jobs.filter((job) => !wholeFile(job))]) {
    if (src.stretches.has(job.key) || src.stretchPending.has(job.key)) continue;
    src.stretchPending.add(job.key);
    stretchQueue.push({ src, ...job });
  }
  pumpStretch();
}

export function requestAllStretches() {
  for (const id of new Set(state.clips.map((clip) => clip.sourceId))) {
    const src = editor.sources.get(id);
    if (src) requestStretch(src);
  }
}

const stillNeeded = ({ src, key }) => isUsed(src) && neededJobs(src).some((job) => job.key === key);

function statusText(src) {
  const name = stripExt(src.name);
  const left = stretchQueue.length > MANY_PIECES ? ` (${stretchQueue.length} pieces left)` : '';
  return `Beat-matching "${name}"…${left}`;
}

export async function pumpStretch() {
  if (stretchWork.stretching) return;
  stretchWork.stretching = true;
  let stored = 0;
  try {
    while (stretchQueue.length) {
      const entry = stretchQueue.shift();
      const { src, key } = entry;
      if (!stillNeeded(entry)) {
        src.stretchPending.delete(key);
        continue;
      }
      setStatus('stretch', statusText(src));
      const sampleRate = src.buffer.sampleRate;
      let channels = [];
      try {
        channels = await runStretch(src.buffer, entry.rate, entry.start, entry.end);
      } catch {
        // The clip keeps playing resampled, as for an empty result, and the queue goes on.
        toast(`Could not beat-match "${stripExt(src.name)}": it plays with its pitch following the tempo`);
      }
      src.stretchPending.delete(key);
      if (!stillNeeded(entry) || !channels.length || !channels[0].length) continue;
      src.stretches.set(key, { buffer: makeBuffer(channels, sampleRate), start: entry.start });
      stored++;
      if (editor.playing && wholeFile(entry)) {
        hooks.restartPlayback();
        stored = 0;
      }
    }
  } finally {
    setStatus('stretch', null);
    stretchWork.stretching = false;
  }
  if (editor.playing && stored > 0) hooks.restartPlayback();
}
