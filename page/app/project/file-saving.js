// Writing files the user saves: the save dialog and its target, writing or downloading a blob,
// and abandoning a target. Projects, exports and track lists all save through these.
import { desktop } from '../../desktop.js';
import { editor } from '../arrange/model.js';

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

export async function cancelTarget(target) {
  if (!target || target.handle.desktop) return;
  try {
    await target.writable.abort();
  } catch {
    // already closed or broken
  }
  await removeFile(target.handle);
}
