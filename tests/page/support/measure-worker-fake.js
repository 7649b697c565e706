// A stand-in for the analysis worker that answers as the real one does, a millisecond later,
// counting what it is sent and keeping what each measurement asked for (`asked`). `failAfter`
// pieces (of all its measurements) it fails as a crashed worker does; with `failAtStart` it fails
// so at its first message, as a worker that cannot load does; a measurement opened for
// `refusedFrames` frames it answers with an error, as the real one does for a song it cannot
// measure.
import { openMeasure } from '../../../page/audio-measures.js';

export class FakeMeasureWorker {
  static created = [];
  static failAfter = Infinity;
  static failAtStart = false;
  static refusedFrames = null;
  // Buffers that cannot be moved, as the program's engine refuses those its C API has written.
  static unmovable = new WeakSet();
  constructor(url) {
    Object.assign(this, { url: String(url), open: new Map(), inFlight: 0, mostInFlight: 0, pieces: 0, transferred: 0, closed: 0, asked: [] });
    FakeMeasureWorker.created.push(this);
  }

  postMessage(message, transfer = []) {
    this.mostInFlight = Math.max(this.mostInFlight, ++this.inFlight);
    if (transfer.some((buffer) => FakeMeasureWorker.unmovable.has(buffer))) throw new TypeError('Cannot transfer an ArrayBuffer whose backing store has been accessed');
    this.transferred += transfer.length;
    // Copied or moved at once, as a real worker's message is.
    const data = structuredClone(message, { transfer });
    setTimeout(() => {
      this.inFlight--;
      if (data.piece && ++this.pieces > FakeMeasureWorker.failAfter) return this.onerror?.(new Error('worker crashed'));
      if (FakeMeasureWorker.failAtStart) return this.onerror?.(new Error('the worker\'s module did not load'));
      if (data.open?.frameCount === FakeMeasureWorker.refusedFrames) {
        return this.onmessage({ data: { id: data.id, error: 'the song is too long to measure' } });
      }
      if (data.open) {
        this.asked.push(data.open);
        this.open.set(data.id, openMeasure(data.open));
      } else if (data.piece) {
        this.open.get(data.id).push(data.piece);
      } else if (data.close) {
        this.closed++;
        this.open.get(data.id)?.close();
        this.open.delete(data.id);
      } else {
        const result = this.open.get(data.id).finish();
        this.open.delete(data.id);
        return this.onmessage({ data: { id: data.id, result } });
      }
      this.onmessage({ data: { id: data.id, taken: true } });
    }, 1);
  }

  terminate() {
    this.terminated = true;
  }
}
