// The time-stretch worker: one job per message, answered under the same id with the stretched
// channels; their memory is moved, not copied, both ways. The handler is set before the DSP
// module loads so that no early message is missed; a module that fails to load, or a stretch
// that throws, answers with an error and the page gives the worker up.
const dspReady = import('./dsp.js');

self.onmessage = async ({ data: { id, channels, rate, sampleRate } }) => {
  try {
    const { DSP } = await dspReady;
    const stretched = DSP.wsolaStretch(channels, rate, sampleRate);
    self.postMessage({ id, channels: stretched }, stretched.map((channel) => channel.buffer));
  } catch (error) {
    self.postMessage({ id, error: String(error?.message ?? error) });
  }
};
