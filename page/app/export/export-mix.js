// The mix an export writes: rendered, mastered or normalized, with the facts its report needs.
import { editor, state } from '../arrange/model.js';
import { clipEnd } from '../arrange/source-timing.js';
import { audibleTrackIds, projectEnd } from '../ui/geometry.js';
import { masterBuffer, masterPlan } from './master.js';
import { renderMix } from './render-mix.js';

const NORMALIZE_PEAK = 10 ** (-0.3 / 20);

export function exportRange(range) {
  const { start, end } = editor.loop;
  if (range === 'loop' && end > start) return [start, end];
  return [0, projectEnd()];
}

export function peakOf(channels) {
  let peak = 0;
  for (const channel of channels) {
    for (let i = 0; i < channel.length; i++) {
      const size = Math.abs(channel[i]);
      if (size > peak) peak = size;
    }
  }
  return peak;
}

// Clips heard in the range whose song has no audio (missing, or not decodable): the export
// goes ahead without them, and says so.
function clipsWithoutAudio(a, b) {
  const audible = audibleTrackIds();
  return state.clips.filter((clip) => {
    if (!audible.has(clip.trackId) || clip.startBeat >= b || clipEnd(clip) <= a) return false;
    return !editor.sources.get(clip.sourceId)?.buffer;
  }).length;
}

export function noAudioNote(n) {
  if (!n) return '';
  return ` \u2014 ${n} ${n === 1 ? 'clip has' : 'clips have'} no audio`;
}

// Renders the range at the chosen rate and levels it as the settings say. An MP3's mastering is
// only planned here (`plan`, see master.js): its last pass runs as the MP3 is encoded.
export async function exportedMix(values, [a, b], onStep) {
  const buffer = await renderMix(values.rate, a, b);
  const channels = [buffer.getChannelData(0), buffer.getChannelData(1)];
  let plan = null;
  let mastered;
  if (values.format === 'mp3') {
    plan = await masterPlan(channels, values.rate, values.master, values.masterStyle, onStep);
    mastered = plan?.result ?? null;
  } else {
    mastered = await masterBuffer(channels, values.rate, values.master, values.masterStyle, onStep);
  }
  const peak = peakOf(channels);
  if (values.normalize && !mastered && peak > 0) {
    const gain = NORMALIZE_PEAK / peak;
    for (const channel of channels) for (let i = 0; i < channel.length; i++) channel[i] *= gain;
  }
  return { channels, mastered, plan, peak, noAudio: clipsWithoutAudio(a, b) };
}
