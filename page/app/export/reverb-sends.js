// Tracks sharing one reverb in an offline render. The reverb is linear and time-invariant, and
// after it a track applies only the reverb's amount, its fader and its panner, all constant where
// the track has no line for any of them: then the reverb of a sum of feeds equals the sum of their
// reverbs. Such a track sends its reverb feed, scaled and spread as its panner would spread the
// reverb, into channels of its group's output, and a later pass (reverb-pass.js) convolves the
// sum of every group's sends once per impulse.
import { anySolo } from '../arrange/tracks.js';
import { hasEnv } from '../audio/automation.js';
import { fxOf } from '../audio/fx-record.js';
import { sizeKey } from '../audio/impulse.js';
import { gainNode, keepStereo, trackLevel } from '../audio/track-graph.js';

// channels every offline context renders
const MAX_CHANNELS = 32;
const DRY_CHANNELS = 2;
const PAIR = 2;

export function canShareReverb(track) {
  return fxOf(track).reverb.on && !['reverb', 'volume', 'pan'].some((param) => hasEnv(track, param));
}

// The stereo panner on a stereo input as the gains of four paths: left to left, right to right,
// and the crossed ones (the right channel into the left when panned left, and the other way).
export function panPaths(pan) {
  if (pan <= 0) {
    const x = ((pan + 1) * Math.PI) / 2;
    return { ll: 1, rr: Math.sin(x), rl: pan < 0 ? Math.cos(x) : 0, lr: 0 };
  }
  const x = (pan * Math.PI) / 2;
  return { ll: Math.cos(x), rr: 1, rl: 0, lr: Math.sin(x) };
}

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
  const solo = anySolo();
  const nodes = [out, dry];
  const reverbSend = (track, tap) => {
    const send = layout.byTrack.get(track.id);
    if (!send) return false;
    // spread a mono feed over both channels, as the convolver does
    const feed = gainNode(ctx, fxOf(track).reverb.mix * trackLevel(track, solo));
    keepStereo(feed);
    const sides = ctx.createChannelSplitter(PAIR);
    tap.connect(feed);
    feed.connect(sides);
    nodes.push(feed, sides);
    const path = (side, gain, channel) => {
      if (gain === 0) return;
      const node = gainNode(ctx, gain);
      sides.connect(node, side);
      node.connect(out, 0, channel);
      nodes.push(node);
    };
    const paths = panPaths(track.pan ?? 0);
    path(0, paths.ll, send.straight);
    path(1, paths.rr, send.straight + 1);
    if (send.crossed !== null) {
      path(0, paths.lr, send.crossed);
      path(1, paths.rl, send.crossed + 1);
    }
    return true;
  };
  return { dry, reverbSend, nodes };
}
