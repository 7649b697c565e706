// The live audio context and what the current playback has built and scheduled on it.

export const playback = {
  actx: null,
  // every live sound of the page reaches the speakers through this gain; never disconnected
  master: null,
  masterChain: null,
  trackNodes: new Map(),
  playNodes: [],
  // transport
  playPending: false,
  playRequest: 0,
  seekTimer: null,
  segs: [],
  loopTimer: null,
  nextLoopWhen: 0,
  playStartBeat: 0,
  endBeat: Infinity,
};

// When each scheduled node stops, so that a long loop forgets only nodes that have played.
const stopTimes = new WeakMap();

export function stopNodeAt(node, t) {
  node.stop(t);
  stopTimes.set(node, t);
}

export const hasPlayed = (node, now) => (stopTimes.get(node) ?? Infinity) <= now;

export function audio() {
  if (!playback.actx) {
    const ctx = new AudioContext({ latencyHint: 'interactive' });
    const master = ctx.createGain();
    master.gain.value = 1;
    master.connect(ctx.destination);
    playback.actx = ctx;
    playback.master = master;
  }
  return playback.actx;
}
