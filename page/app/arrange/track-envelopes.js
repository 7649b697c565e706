// Every clip's envelope in one pass per frame. Clips of a track are sorted by start, so a clip
// only meets the neighbours that really overlap it instead of every clip of its track.
import { envelopeFrom } from './envelopes.js';
import { clipLenBeats } from './source-timing.js';

function trackBatch(clips, out) {
  const items = clips.map((clip) => {
    const len = clipLenBeats(clip);
    return { clip, len, start: clip.startBeat, end: clip.startBeat + len };
  });
  items.sort((a, b) => a.start - b.start);
  // reach[j]: the latest end among the clips sorted up to j, so the backward scan can stop.
  const reach = new Float64Array(items.length);
  for (let j = 0, r = -Infinity; j < items.length; j++) reach[j] = r = Math.max(r, items[j].end);
  for (let i = 0; i < items.length; i++) {
    const { clip, len, start: cs, end: ce } = items[i];
    let autoIn = 0;
    let autoOut = 0;
    for (let j = i - 1; j >= 0 && reach[j] > cs; j--) {
      const o = items[j];
      if (o.start < cs && o.end > cs && o.end <= ce) autoIn = Math.max(autoIn, o.end - cs);
    }
    for (let j = i + 1; j < items.length && items[j].start < ce; j++) {
      const o = items[j];
      if (o.start > cs && o.end >= ce) autoOut = Math.max(autoOut, ce - o.start);
    }
    out.set(clip, envelopeFrom(clip, len, autoIn, autoOut));
  }
}

// Equal, field for field, to clipEnvelope of each clip.
export function trackEnvelopes(clips) {
  const byTrack = new Map();
  for (const clip of clips) {
    let list = byTrack.get(clip.trackId);
    if (!list) byTrack.set(clip.trackId, (list = []));
    list.push(clip);
  }
  const out = new Map();
  for (const list of byTrack.values()) trackBatch(list, out);
  return out;
}
