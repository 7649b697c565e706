// Writing files the user saves: the save dialog and its target, writing or downloading a blob,
// and abandoning a target. Projects, exports and track lists all save through these.
import { desktop } from '../../desktop.js';
import { editor } from '../arrange/model.js';
import { joinedBytes } from '../formats/bytes.js';
import { releaseArrays } from '../formats/release.js';

const DOWNLOAD_URL_LIFETIME_MS = 30000;

const embeddedRefusingWrites = (agent) => /Claude|Electron\//.test(agent);

// Whether saves write to picked files; settled on first use and turned off for good once a
// picked file refuses writing. Browsers embedded in some applications show the picker but
// refuse the write.
export const saving = { directWrites: null };

function directWrites() {
  saving.directWrites ??= typeof window.showSaveFilePicker === 'function' && !embeddedRefusingWrites(navigator.userAgent);
  return saving.directWrites;
}

function abortError() {
  return new DOMException('The user aborted a request.', 'AbortError');
}

export const isAbort = (error) => error?.name === 'AbortError';

export function downloadBlob(blob, fileName) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFETIME_MS);
}

export const desktopHandle = (path) => ({ desktop: true, path, name: desktop.basename(path) });

async function removeFile(handle) {
  try {
    await handle.remove();
  } catch {
    // the file stays; nothing more can be done about it
  }
}

// A browser handle opened for writing, or null when the browser refuses (all later saves then
// download). A freshly picked file is removed again; an existing project file is kept.
export async function openForWriting(handle, removeRefused) {
  try {
    return { handle, writable: await handle.createWritable() };
  } catch {
    saving.directWrites = false;
    if (removeRefused) await removeFile(handle);
    return null;
  }
}

// Where a desktop dialog for projects or exports opens: the folder last used for its `kind`,
// else the open project's own folder.
export function dialogStart(kind) {
  const handle = editor.projectHandle;
  return { kind, folder: handle?.desktop ? desktop.dirname(handle.path) : undefined };
}

// `options` as the browser's save picker takes them, with the desktop dialog's `kind`.
export async function pickSaveTarget(options) {
  if (desktop) {
    const type = options.types?.[0] ?? { description: 'File', accept: {} };
    const extensions = Object.values(type.accept).flat().map((ext) => ext.replace(/^\./, ''));
    const path = await desktop.pickSavePath(options.suggestedName, type.description, extensions, dialogStart(options.kind));
    if (!path) throw abortError();
    return { handle: desktopHandle(path) };
  }
  if (!directWrites()) return null;
  let handle;
  try {
    handle = await window.showSaveFilePicker(options);
  } catch (error) {
    if (isAbort(error)) throw error;
    return null;
  }
  return openForWriting(handle, true);
}

export async function deliver(target, blob, fallbackName) {
  if (!target) {
    downloadBlob(blob, fallbackName);
    return null;
  }
  if (target.handle.desktop) {
    await desktop.saveFile(target.handle.path, blob);
    return target.handle.name;
  }
  await target.writable.write(blob);
  await target.writable.close();
  return target.handle.name;
}

// Bytes a piece goes to the host with, at most: a Blob among the pieces is sent in slices of this
// size, and small pieces are gathered up to it, so that a file takes few round trips.
const HOST_PIECE_BYTES = 1 << 23;

// The pieces as byte arrays of up to HOST_PIECE_BYTES, Blobs read a slice at a time.
async function* byteSlices(pieces) {
  let gathered = [];
  let gatheredBytes = 0;
  const flush = () => {
    const bytes = gathered.length === 1 ? gathered[0] : joinedBytes(gathered, gatheredBytes);
    if (gathered.length > 1) releaseArrays(gathered);
    gathered = [];
    gatheredBytes = 0;
    return bytes;
  };
  for await (const piece of pieces) {
    if (piece instanceof Blob) {
      if (gatheredBytes) yield flush();
      for (let at = 0; at < piece.size; at += HOST_PIECE_BYTES) {
        yield new Uint8Array(await piece.slice(at, at + HOST_PIECE_BYTES).arrayBuffer());
      }
      continue;
    }
    const bytes = new Uint8Array(piece.buffer, piece.byteOffset, piece.byteLength);
    if (gatheredBytes + bytes.length > HOST_PIECE_BYTES && gatheredBytes) yield flush();
    gathered.push(bytes);
    gatheredBytes += bytes.length;
  }
  if (gatheredBytes) yield flush();
}

// Writes a file made piece by piece (`pieces`: an iterable of byte arrays and Blobs, made as they
// are needed) to a target as `deliver` does, without ever holding all of it on the desktop or in
// a picked file; a download needs the whole file (of MIME `type`). The pieces are given up to it.
// Answers the name written (null for a download) and the file's size.
export async function deliverPieces(target, pieces, fallbackName, type = '') {
  if (!target) {
    const parts = [];
    for await (const piece of pieces) parts.push(piece);
    const blob = new Blob(parts, { type });
    downloadBlob(blob, fallbackName);
    return { name: null, size: blob.size };
  }
  let size = 0;
  if (target.handle.desktop) {
    target.piecesStarted = true;
    for await (const bytes of byteSlices(pieces)) {
      await desktop.saveFilePiece(target.handle.path, bytes, size, false);
      size += bytes.length;
      releaseArrays([bytes]);
    }
    await desktop.saveFilePiece(target.handle.path, new Uint8Array(0), size, true);
    return { name: target.handle.name, size };
  }
  for await (const piece of pieces) {
    await target.writable.write(piece);
    size += piece.size ?? piece.length;
  }
  await target.writable.close();
  return { name: target.handle.name, size };
}

export async function cancelTarget(target) {
  if (target?.piecesStarted) await desktop.cancelFilePieces(target.handle.path).catch(() => {});
  if (!target || target.handle.desktop) return;
  try {
    await target.writable.abort();
  } catch {
    // already closed or broken
  }
  await removeFile(target.handle);
}
