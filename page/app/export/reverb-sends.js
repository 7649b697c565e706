// Tracks sharing one reverb in an offline render (see reverb-feed.js): each sends its reverb
// feed into channels of its group's output, and a later pass (reverb-pass.js) convolves the sum of
// every group's sends once per impulse.
import { fxOf } from '../arrange/fx-record.js';
import { sizeKey } from '../audio/impulse.js';
import { canShareReverb, feedReverb } from '../audio/reverb-feed.js';

// channels every offline context renders
const MAX_CHANNELS = 32;
const DRY_CHANNELS = 2;
const PAIR = 2;

// The channels of a group's output after the dry pair: per impulse size a straight pair (left
// feed, right feed) and, where a track of that size is panned, a crossed pair (the left feed the
// panner moves right, the right feed it moves left). Sizes with more tracks come first; a size
// past the channels a context has keeps its tracks' own reverbs.
export function sendLayout(tracks) {
  const sizes = new Map();
  for (const track of tracks.filter(canShareReverb)) {
    const { size } = fxOf(track).reverb;
    const key = sizeKey(size);
    if (!sizes.has(key)) sizes.set(key, { size, tracks: [], crossed: false });
    const entry = sizes.get(key);
    entry.tracks.push(track);
    if ((track.pan ?? 0) !== 0) entry.crossed = true;
  }
  const sends = [];
  const byTrack = new Map();
  let channels = DRY_CHANNELS;
  for (const entry of [...sizes.values()].sort((x, y) => y.tracks.length - x.tracks.length)) {
    const width = entry.crossed ? 2 * PAIR : PAIR;
    if (channels + width > MAX_CHANNELS) continue;
    const send = { size: entry.size, straight: channels, crossed: entry.crossed ? channels + PAIR : null };
    channels += width;
    sends.push(send);
    for (const track of entry.tracks) byTrack.set(track.id, send);
  }
  return { channels, pairs: (channels - DRY_CHANNELS) / PAIR, sends, byTrack };
}

// A group context's output: the dry mix on the first two channels, the sends after them. Returns
// the dry mix's input, the `reverbSend` for buildTrackNodes and the nodes it makes, which the
// caller holds while the context renders.
export function sendingOutput(ctx, layout) {
  const out = ctx.createChannelMerger(layout.channels);
  out.connect(ctx.destination);
  const dry = ctx.createChannelSplitter(DRY_CHANNELS);
  for (let c = 0; c < DRY_CHANNELS; c++) dry.connect(out, c, c);
  const nodes = [out, dry];
  const pair = (first) => (first === null ? null : { node: out, first });
  const reverbSend = (track, tap, gain, pan) => {
    const send = layout.byTrack.get(track.id);
    if (!send) return null;
    const sent = feedReverb(ctx, tap, gain, pan, { straight: pair(send.straight), crossed: pair(send.crossed) });
    nodes.push(...sent.nodes);
    return sent;
  };
  return { dry, reverbSend, nodes };
}
