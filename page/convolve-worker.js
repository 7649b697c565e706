// The reverb worker: one convolution of a stereo pair per message, answered with the two
// channels, their memory moved. The handler is set before the DSP module loads so that no early
// message is missed; a failure answers with its message, and says whether the module trapped.
const dspReady = import('./dsp.js');

self.onmessage = async ({ data: { channels, impulse, scale } }) => {
  try {
    const { DSP } = await dspReady;
    const convolved = DSP.convolvePair(channels, impulse, scale);
    self.postMessage({ channels: convolved }, convolved.map((channel) => channel.buffer));
  } catch (error) {
    self.postMessage({ error: String(error?.message ?? error), trapped: error instanceof WebAssembly.RuntimeError });
  }
};
