// Writing an export: one file through the save picker, or one file per marker into a folder.
import { desktop } from '../../desktop.js';
import { beatToSec } from '../arrange/tempo-map.js';
import { toast } from '../ui/feedback.js';
import { cancelTarget, deliverPieces, desktopHandle, dialogStart, isAbort, pickSaveTarget } from '../project/file-saving.js';
import { askReplace } from '../project/questions.js';
import { clippingNote, exportFileName, sizeText } from './export-form.js';
import { exportRange, exportedMix, noAudioNote } from './export-mix.js';
import { FORMATS } from '../formats/formats.js';
import { masterReport } from './master.js';
import { cancelMp3Files, deliverMp3, encodedMp3Files } from './mp3-export.js';
import { releaseArrays } from '../formats/release.js';
import { wavPieces } from '../formats/wav.js';
import { aiffPieces } from '../formats/aiff.js';
import { keepBothName, splitTracks, trackFileName } from './track-list.js';

const PICKER_ID = 'corvessa-export';

// A WAV or AIFF file in pieces, each made when the one before has been written. `onWriting` is
// told when writing begins.
function audioPieces(channels, values, onWriting) {
  onWriting();
  return (values.format === 'aiff' ? aiffPieces : wavPieces)(channels, values.rate, values.bits);
}

const percent = (p) => `${Math.round(p * 100)}%`;

const reportTail = (values, mix) =>
  masterReport(mix.mastered) + clippingNote(values, mix.peak, Boolean(mix.mastered)) + noAudioNote(mix.noAudio);

// Answers the report of a finished export, or null when the user cancelled a dialog.
export async function exportOneFile(values, progress) {
  const fileName = exportFileName(values.name, values.format);
  const format = FORMATS[values.format];
  let target;
  try {
    target = await pickSaveTarget({
      suggestedName: fileName, id: PICKER_ID, kind: 'exports',
      types: [{ description: `${format.name} audio`, accept: { [format.mime]: [`.${format.ext}`] } }],
    });
  } catch (error) {
    if (isAbort(error)) return null;
    throw error;
  }
  const mp3Files = [];
  let mix = null;
  try {
    progress('Rendering mix\u2026');
    mix = await exportedMix(values, exportRange(values.range), progress);
    progress('Encoding\u2026');
    let size;
    if (values.format === 'mp3') {
      mp3Files.push({ from: 0, to: mix.channels[0].length, path: target?.handle.desktop ? target.handle.path : null });
      const { encoded, result } = await encodedMp3Files(mix, mp3Files, values, (_, p) => progress(`Encoding MP3\u2026 ${percent(p)}`));
      mix.mastered = result;
      progress('Saving\u2026');
      size = await deliverMp3(mp3Files[0], encoded[0], fileName, target);
    } else {
      const pieces = audioPieces(mix.channels, values, () => progress('Saving\u2026'));
      ({ size } = await deliverPieces(target, pieces, fileName, format.mime));
    }
    const where = target ? target.handle.name : `${fileName} as a download`;
    return `Exported ${where} (${sizeText(size)} MB)${reportTail(values, mix)}`;
  } catch (error) {
    await cancelMp3Files(mp3Files);
    await cancelTarget(target);
    throw error;
  } finally {
    if (mix) releaseArrays(mix.channels);
  }
}

// Where the tracks go: a desktop folder path, a browser folder handle, or downloads (null).
async function chooseFolder() {
  if (desktop) {
    const path = await desktop.pickFolder('Choose a folder for the tracks', dialogStart('exports'));
    return path ? { path, name: desktop.basename(path) } : undefined;
  }
  if (typeof window.showDirectoryPicker !== 'function') return null;
  try {
    const handle = await window.showDirectoryPicker({ id: PICKER_ID, mode: 'readwrite' });
    return { handle, name: handle.name };
  } catch (error) {
    if (isAbort(error)) return undefined;
    throw error;
  }
}

async function exists(folder, name) {
  if (!folder) return false;
  if (folder.path) return Boolean(await desktop.fileInfo(desktop.join(folder.path, name)).catch(() => null));
  try {
    await folder.handle.getFileHandle(name);
    return true;
  } catch {
    return false;
  }
}

// Writes one track's file; answers its size.
async function writeInto(folder, name, pieces, type) {
  if (!folder) return (await deliverPieces(null, pieces, name, type)).size;
  let target;
  if (folder.path) {
    target = { handle: desktopHandle(desktop.join(folder.path, name)) };
  } else {
    const handle = await folder.handle.getFileHandle(name, { create: true });
    target = { handle, writable: await handle.createWritable() };
  }
  try {
    return (await deliverPieces(target, pieces, name)).size;
  } catch (error) {
    if (folder.path) await cancelTarget(target);
    throw error;
  }
}

// The file names after the replace question, or null when it was cancelled.
async function settledNames(folder, names) {
  const existing = [];
  for (const name of names) if (await exists(folder, name)) existing.push(name);
  if (!existing.length) return names;
  const choice = await askReplace(existing);
  if (choice === 'cancel') return null;
  if (choice === 'replace') return names;
  const settled = [...names];
  for (let i = 0; i < settled.length; i++) {
    if (!existing.includes(settled[i])) continue;
    settled[i] = await keepBothName(settled[i], async (candidate) =>
      settled.includes(candidate) || (await exists(folder, candidate)));
  }
  return settled;
}

export async function exportSplit(values, progress) {
  const [a, b] = exportRange(values.range);
  const tracks = splitTracks(a, b);
  if (!tracks.length) {
    toast('Add markers first (press M) \u2014 a new track starts at each one');
    return null;
  }
  const folder = await chooseFolder();
  if (folder === undefined) return null;
  const ext = FORMATS[values.format].ext;
  const names = await settledNames(folder, tracks.map((track, i) => trackFileName(i, track.name, ext)));
  if (!names) return null;

  progress('Rendering mix\u2026');
  const mix = await exportedMix(values, [a, b], progress);
  const frameAt = (beat) => Math.round((beatToSec(beat) - beatToSec(a)) * values.rate);
  const n = tracks.length;
  const ranges = tracks.map((track, i) => ({ from: frameAt(track.start), to: i === n - 1 ? mix.channels[0].length : frameAt(track.end) }));
  const label = (i) => `Track ${i + 1} of ${n}`;
  const type = FORMATS[values.format].mime;
  try {
    const total = values.format === 'mp3'
      ? await writeMp3Tracks(mix, ranges, folder, names, values, progress, label)
      : await writeAudioTracks(mix, ranges, folder, names, values, progress, label, type);
    const where = folder ? ` into "${folder.name}"` : ' as downloads';
    return `Exported ${n} tracks${where} (${sizeText(total)} MB)${reportTail(values, mix)}`;
  } finally {
    releaseArrays(mix.channels);
  }
}

async function writeAudioTracks(mix, ranges, folder, names, values, progress, label, type) {
  let total = 0;
  for (const [i, { from, to }] of ranges.entries()) {
    const piece = mix.channels.map((channel) => channel.subarray(from, to));
    progress(`Encoding ${label(i)}\u2026`);
    total += await writeInto(folder, names[i], audioPieces(piece, values, () => progress(`Saving ${label(i)}\u2026`)), type);
  }
  return total;
}

// Every track is encoded, and measured, before any is written: a track over the ceiling has them
// all mastered and encoded again.
async function writeMp3Tracks(mix, ranges, folder, names, values, progress, label) {
  const files = ranges.map((range, i) => ({ ...range, path: folder?.path ? desktop.join(folder.path, names[i]) : null }));
  try {
    const { encoded, result } = await encodedMp3Files(mix, files, values, (i, p) => progress(`Encoding ${label(i)}\u2026 ${percent(p)}`));
    mix.mastered = result;
    let total = 0;
    for (const [i, file] of files.entries()) {
      progress(`Saving ${label(i)}\u2026`);
      total += await deliverMp3(file, encoded[i], names[i], null, (parts) => writeInto(folder, names[i], parts, FORMATS.mp3.mime));
    }
    return total;
  } catch (error) {
    await cancelMp3Files(files);
    throw error;
  }
}
