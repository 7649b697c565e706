// Scheduling a range on an offline context. The renderer works through every node in its graph
// at every block, started or not, so a long arrangement made all at once renders slower the more
// clips it has. Here every clip is planned at once (what plays is fixed when the render starts),
// but its nodes are made only at the render's suspension before it sounds, and taken out of the
// graph at the first suspension after it has ended.
import { scheduleAutomation } from './automation.js';
import { planRange, rangeClock, startClip } from './scheduler.js';

const STEP_S = 4;
// a clip made at a suspension starts at least this long after it
const AHEAD_S = 1;
// a suspension this close to the end could round past it
const END_GUARD_S = 0.1;

export function scheduleOffline(ctx, nodes, a, b) {
  const plans = planRange(nodes, a, b);
  scheduleAutomation(nodes, a, b, rangeClock(a, 0));
  let next = 0;
  let sounding = [];
  const out = [];
  const step = (until) => {
    const now = ctx.currentTime;
    sounding = sounding.filter((clip) => {
      if (clip.stop >= now) return true;
      for (const node of clip.outlets) node.disconnect();
      return false;
    });
    for (; next < plans.length && plans[next].from < until; next++) {
      sounding.push({ stop: plans[next].stop, outlets: startClip(ctx, plans[next], out, 0) });
    }
    out.length = 0;
  };
  step(STEP_S + AHEAD_S);
  const end = ctx.length / ctx.sampleRate;
  const lastFrom = plans.length ? plans[plans.length - 1].from : -Infinity;
  for (let t = STEP_S; t + END_GUARD_S < end && t + AHEAD_S <= lastFrom; t += STEP_S) {
    ctx.suspend(t).then(() => {
      step(t + STEP_S + AHEAD_S);
      ctx.resume();
    });
  }
}

// Renders `ctx`, holding `held` until it is done: the engine may collect nodes that no script
// holds while it renders them.
export function renderHolding(ctx, held) {
  return ctx.startRendering().finally(() => held.splice(0));
}
