// A track's feed into a reverb it shares with other tracks. The reverb is linear and
// time-invariant, and after it a track applies only the reverb's amount, its fader and its panner,
// all constant where the track has no line for any of them: then the reverb of a sum of feeds
// equals the sum of their reverbs. Such a track sends its reverb feed, scaled and spread as its
// panner would spread the reverb, into a straight pair (left feed, right feed) and, where the
// shared reverb has one, a crossed pair (the left feed the panner moves right, the right feed it
// moves left), which the reverb convolves into the other channels.
import { hasEnv } from './automation.js';
import { fxOf } from '../arrange/fx-record.js';
import { gainNode, keepStereo } from './graph-nodes.js';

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

// Sends what `tap` puts out at `gain` (the reverb's amount times the track's level), spread as
// `pan` spreads it, into `pairs`: `straight` and, or null, `crossed`, each { node, first }, a
// channel merger and the input the pair's left channel takes. Every path of a pair is made, a
// silent one too, so that the pan can move. Returns the feed, its paths by name and every node.
export function feedReverb(ctx, tap, gain, pan, pairs) {
  const feed = gainNode(ctx, gain);
  keepStereo(feed);
  const sides = ctx.createChannelSplitter(PAIR);
  tap.connect(feed);
  feed.connect(sides);
  const gains = panPaths(pan);
  const paths = {};
  const routes = [[pairs.straight, 'll', 'rr'], [pairs.crossed, 'lr', 'rl']];
  for (const [pair, ...names] of routes.filter(([pair]) => pair)) {
    names.forEach((name, side) => {
      paths[name] = gainNode(ctx, gains[name]);
      sides.connect(paths[name], side);
      paths[name].connect(pair.node, 0, pair.first + side);
    });
  }
  return { feed, paths, nodes: [feed, sides, ...Object.values(paths)] };
}
