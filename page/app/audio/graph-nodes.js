// Small node makers the track graphs and the reverbs they share use alike.

export function gainNode(ctx, value) {
  const node = ctx.createGain();
  node.gain.value = value;
  return node;
}

// A reverb's return makes the node it returns into stereo, and a stereo panner pans stereo
// otherwise than mono: a node that stands where a reverb returned, or feeds one, spreads a mono
// input over both channels as the convolver would.
export function keepStereo(node) {
  node.channelCount = 2;
  node.channelCountMode = 'explicit';
}
