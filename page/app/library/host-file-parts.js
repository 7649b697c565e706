// A file on disk read by parts through the host, a window at a time: walking its chunk headers
// takes a few trips through the bridge and never brings its audio into the page.
import { desktop } from '../../desktop.js';
import { viewOf } from './chunk-reading.js';

const WINDOW_BYTES = 4096;

// `readPart` (see chunk-reading.js) of the file at `path`.
export function filePartsFromHost(path) {
  let window = { start: 0, view: new DataView(new ArrayBuffer(0)), atFileEnd: false };
  const holds = (offset, length) =>
    offset >= window.start && (offset + length <= window.start + window.view.byteLength || window.atFileEnd);
  return async (offset, length) => {
    if (!holds(offset, length)) {
      const asked = Math.max(length, WINDOW_BYTES);
      const view = viewOf(await desktop.readFile(path, offset, asked));
      window = { start: offset, view, atFileEnd: view.byteLength < asked };
    }
    const from = Math.min(offset - window.start, window.view.byteLength);
    return new DataView(window.view.buffer, window.view.byteOffset + from, Math.min(length, window.view.byteLength - from));
  };
}
