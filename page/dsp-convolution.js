// The FFT convolution of the DSP core, presented to the page and its workers.

const WHAT = 'a reverb';

export function convolutionFunctions({ exports, allocate, succeeded, copyChannelsIn }) {
  // The stereo pair `channels` convolved with the stereo `impulse` scaled by `scale`, left with
  // left and right with right: two channels as long as the pair and the impulse less one frame.
  function convolvePair(channels, impulse, scale) {
    const frameCount = channels[0].length;
    const impulseFrameCount = impulse[0].length;
    if (!impulseFrameCount) throw new Error('The impulse is empty');
    const outputFrameCount = frameCount + impulseFrameCount - 1;
    const held = [];
    const hold = (floats) => {
      held.push(allocate(floats * 4, WHAT));
      return held[held.length - 1];
    };
    try {
      const input = hold(2 * frameCount);
      const taps = hold(2 * impulseFrameCount);
      const output = hold(2 * outputFrameCount);
      copyChannelsIn(channels, input, frameCount);
      copyChannelsIn(impulse, taps, impulseFrameCount);
      succeeded(exports.dsp_convolve_pair(input, frameCount, taps, impulseFrameCount, scale, output), WHAT);
      return [0, 1].map((c) =>
        new Float32Array(exports.memory.buffer, output + c * outputFrameCount * 4, outputFrameCount).slice());
    } finally {
      for (const pointer of held) exports.dsp_free(pointer);
    }
  }

  return { convolvePair };
}
