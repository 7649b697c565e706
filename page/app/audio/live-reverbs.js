// The live graph's shared reverbs: the tracks whose reverb may be shared (see reverb-feed.js)
// send into one reverb per impulse size, so that a start of playback makes a convolver per size,
// not one per track. A size's crossed reverb is made once one of its tracks is panned: until then
// every crossed path is silent, so a reverb made later sounds as one made at the start would.
import { fxSettings } from '../arrange/fx-record.js';
import { sizeKey } from './impulse.js';
import { canShareReverb, feedReverb, panPaths } from './reverb-feed.js';
import { takeConvolver } from './spare-convolvers.js';

const PAIR = 2;

// The straight pair's reverb into `dest`; the crossed pair's, its channels swapped, once asked for.
// `convolver(size)` makes the convolvers.
function sharedReverb(ctx, size, dest, convolver) {
  const straight = ctx.createChannelMerger(PAIR);
  straight.connect(convolver(size)).connect(dest);
  const crossed = ctx.createChannelMerger(PAIR);
  let crossing = false;
  const cross = () => {
    if (crossing) return;
    crossing = true;
    const sides = ctx.createChannelSplitter(PAIR);
    const swapped = ctx.createChannelMerger(PAIR);
    crossed.connect(convolver(size)).connect(sides);
    sides.connect(swapped, 0, 1);
    sides.connect(swapped, 1, 0);
    swapped.connect(dest);
  };
  return { straight: { node: straight, first: 0 }, crossed: { node: crossed, first: 0 }, cross };
}

// A live graph's reverbs into `dest`: `convolver(size)` for a track's own reverb, and `send`,
// its `reverbSend`, whose sends carry the size their track's reverb was built with and `cross`,
// which makes the crossed reverb of that size if it is not there yet. Every convolver is taken
// from those made ahead (spare-convolvers.js).
export function liveReverbs(ctx, dest) {
  const bySize = new Map();
  const held = new Map();
  const convolver = (size) => takeConvolver(ctx, size, held);
  const send = (track, tap, gain, pan) => {
    if (!canShareReverb(track)) return null;
    const { size } = fxSettings(track).reverb;
    const key = sizeKey(size);
    if (!bySize.has(key)) bySize.set(key, sharedReverb(ctx, size, dest, convolver));
    const shared = bySize.get(key);
    const paths = panPaths(pan);
    if (paths.lr || paths.rl) shared.cross();
    return { ...feedReverb(ctx, tap, gain, pan, shared), size, cross: shared.cross };
  };
  return { convolver, send };
}
