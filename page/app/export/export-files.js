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
import { mp3Pieces } from './mp3-encoding.js';
import { releaseArrays } from '../formats/release.js';
import { wavPieces } from '../formats/wav.js';
import { aiffPieces } from '../formats/aiff.js';
import { keepBothName, splitTracks, trackFileName } from './track-list.js';

const PICKER_ID = 'corvessa-export';

// The file in pieces, each made when the one before has been written: WAV and AIFF a piece of
// samples at a time, MP3 as its encoder makes it. `onWriting` is told when writing a WAV or AIFF
// begins; an MP3's progress is its encoding's.
function exportPieces(channels, values, onMp3Progress, onWriting) {
  if (values.format === 'mp3') return mp3Pieces(channels, values.rate, values.kbps, onMp3Progress);
  onWriting();
  return (values.format === 'aiff' ? aiffPieces : wavPieces)(channels, values.rate, values.bits);
}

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
  let mix = null;
  try {
    progress('Rendering mix\u2026');
    mix = await exportedMix(values, exportRange(values.range), progress);
    progress('Encoding\u2026');
    const pieces = exportPieces(mix.channels, values, (p) => progress(`Encoding MP3\u2026 ${Math.round(p * 100)}%`),
      () => progress('Saving\u2026'));
    const saved = await deliverPieces(target, pieces, fileName, format.mime);
    const where = saved.name === null ? `${fileName} as a download` : saved.name;
    return `Exported ${where} (${sizeText(saved.size)} MB)${reportTail(values, mix)}`;
  } catch (error) {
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
  try {
    const frameAt = (beat) => Math.round((beatToSec(beat) - beatToSec(a)) * values.rate);
    const n = tracks.length;
    let total = 0;
    for (let i = 0; i < n; i++) {
      const from = frameAt(tracks[i].start);
      const to = i === n - 1 ? mix.channels[0].length : frameAt(tracks[i].end);
      const piece = mix.channels.map((channel) => channel.subarray(from, to));
      const label = `Track ${i + 1} of ${n}`;
      progress(`Encoding ${label}\u2026`);
      const pieces = exportPieces(piece, values, (p) => progress(`Encoding ${label}\u2026 ${Math.round(p * 100)}%`),
        () => progress(`Saving ${label}\u2026`));
      total += await writeInto(folder, names[i], pieces, FORMATS[values.format].mime);
    }
    const where = folder ? ` into "${folder.name}"` : ' as downloads';
    return `Exported ${n} tracks${where} (${sizeText(total)} MB)${reportTail(values, mix)}`;
  } finally {
    releaseArrays(mix.channels);
  }
}
