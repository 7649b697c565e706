// The project file: a 12-byte header (magic, version, compression flag, two spare bytes) and the
// document as UTF-8 JSON, compressed with raw DEFLATE when the platform can.
import { joinedBytes } from '../formats/bytes.js';

export const PROJECT_MAGIC = 'CORVESSA';
export const PROJECT_EXT = '.corvessa';
export const PROJECT_MIME = 'application/x-corvessa';
export const PROJECT_TYPES = [
  { description: 'Sonavell project', accept: { [PROJECT_MIME]: [PROJECT_EXT] } },
];
// The browser's file pickers remember their folder under this id.
export const PROJECT_PICKER_ID = 'corvessa-project';

const HEADER_BYTES = 12;
const FORMAT_VERSION = 1;
const FLAG_DEFLATE = 1;
const FLAG_PLAIN = 0;
// A small file can inflate without end; nothing a real project holds comes near this.
export const MAX_INFLATED_BYTES = 256 * 2 ** 20;

const lenientUtf8 = () => new TextDecoder('utf-8', { ignoreBOM: true });

async function streamBytes(readable, limit = Infinity) {
  const reader = readable.getReader();
  const parts = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.byteLength;
    if (total > limit) {
      await reader.cancel().catch(() => {});
      throw new Error('The project inflates to more than 256 MB');
    }
    parts.push(value);
  }
  return joinedBytes(parts, total);
}

const through = (bytes, transform, limit) =>
  streamBytes(new Blob([bytes]).stream().pipeThrough(transform), limit);

export async function encodeProject(document) {
  let body = new TextEncoder().encode(JSON.stringify(document));
  let flag = FLAG_PLAIN;
  if (typeof globalThis.CompressionStream === 'function') {
    body = await through(body, new CompressionStream('deflate-raw'));
    flag = FLAG_DEFLATE;
  }
  const header = new Uint8Array(HEADER_BYTES);
  for (let i = 0; i < PROJECT_MAGIC.length; i++) header[i] = PROJECT_MAGIC.charCodeAt(i);
  header[8] = FORMAT_VERSION;
  header[9] = flag;
  return new Blob([header, body], { type: PROJECT_MIME });
}

function hasHeader(bytes) {
  if (bytes.length < HEADER_BYTES) return false;
  for (let i = 0; i < PROJECT_MAGIC.length; i++) {
    if (bytes[i] !== PROJECT_MAGIC.charCodeAt(i)) return false;
  }
  return true;
}

// The parsed JSON value of a file's bytes; fails on an inflate error, a body past the inflate
// limit or text that is not JSON. Files without the header are plain JSON text.
export async function decodeProject(data) {
  const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
  let text;
  if (hasHeader(bytes)) {
    const body = bytes.subarray(HEADER_BYTES);
    const plain = bytes[9] === FLAG_DEFLATE
      ? await through(body, new DecompressionStream('deflate-raw'), MAX_INFLATED_BYTES)
      : body;
    text = lenientUtf8().decode(plain);
  } else {
    text = lenientUtf8().decode(bytes);
    if (text.startsWith('\uFEFF')) text = text.slice(1);
  }
  return JSON.parse(text);
}

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// What the callers accept as a project: an object whose `app` is exactly "Corvessa" and whose
// `project` is an object.
export const isProjectDocument = (value) =>
  isRecord(value) && value.app === 'Corvessa' && isRecord(value.project);

// A file name without a trailing ".corvessa" or ".corvessa.json", in any case.
export const projectNameOf = (fileName) => fileName.replace(/\.corvessa(\.json)?$/i, '');
