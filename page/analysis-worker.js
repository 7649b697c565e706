// The analysis worker: measures sources (tempo, key, peaks) from pieces of their audio, so that
// a library of hundreds of songs is analysed without the page's frames waiting. Each message is
// answered under its measurement's id: an opened or pushed piece with `taken`, the finish with
// the `result`, a failure with `error`; `close` lets go of a measurement whose pieces stopped
// coming. The handler is set before the modules load so that no early message is missed.
const ready = import('./audio-measures.js');
const open = new Map();

self.onmessage = async ({ data }) => {
  const { id } = data;
  try {
    const { openMeasure } = await ready;
    if (data.open) {
      open.set(id, openMeasure(data.open));
    } else if (data.piece) {
      open.get(id).push(data.piece);
    } else if (data.close) {
      open.get(id)?.close();
      open.delete(id);
    } else {
      const result = open.get(id).finish();
      open.delete(id);
      self.postMessage({ id, result }, result.peaks ? [result.peaks.buffer] : []);
      return;
    }
    self.postMessage({ id, taken: true });
  } catch (error) {
    open.get(id)?.close();
    open.delete(id);
    self.postMessage({ id, error: String(error?.message ?? error) });
  }
};
