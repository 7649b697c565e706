// Automation lines on the live context, laid a few seconds ahead of the audio clock, window by
// window, topped up by a timer: a long range starts at once, and no audio parameter holds more
// than a few seconds of ramps (the engine takes the longer to add a ramp the more it holds). The
// windows of a range, and the ranges one after the other, are laid in time order, so that each
// parameter gets the very ramps, in the very order, that laying every range whole gives.
import { beatToSec, secToBeat } from '../arrange/tempo-map.js';
import { automationPass, layAutomation } from './automation.js';

// Ramps exist this far ahead of the audio clock, laid in windows this long, topped up this often:
// a page held up for most of the lead still finds its ramps laid.
const AHEAD_S = 4;
const WINDOW_S = 1;
const TICK_MS = 250;

// The graph the ranges are laid on, and the ranges still to lay, each from its beat `next` on.
const feed = { ctx: null, nodes: null, ranges: [], timer: null };

export function topUpAutomation() {
  const { ctx, nodes, ranges } = feed;
  while (ranges.length && ranges[0].timeOf(ranges[0].next) <= ctx.currentTime + AHEAD_S) {
    const range = ranges[0];
    const to = Math.min(range.b, secToBeat(beatToSec(range.next) + WINDOW_S));
    layAutomation(nodes, range, to);
    range.next = to;
    if (to >= range.b) ranges.shift();
  }
  if (!ranges.length) {
    clearInterval(feed.timer);
    feed.timer = null;
  }
}

// The lines from beat a to b on `nodes`, at the times `timeOf` gives, after the ranges laid before
// on the same graph.
export function feedAutomation(ctx, nodes, a, b, timeOf) {
  if (feed.nodes !== nodes) stopAutomation();
  Object.assign(feed, { ctx, nodes });
  feed.ranges.push({ ...automationPass(a, b, timeOf), next: a });
  topUpAutomation();
  if (feed.ranges.length) feed.timer ??= setInterval(topUpAutomation, TICK_MS);
}

// Forgets the ranges still to lay.
export function stopAutomation() {
  clearInterval(feed.timer);
  Object.assign(feed, { ctx: null, nodes: null, ranges: [], timer: null });
}
