// Saving the track list or the cue sheet of a mix through the save dialog (or as a download).
import { editor } from '../arrange/model.js';
import { toast } from '../ui/feedback.js';
import { deliver, isAbort, pickSaveTarget } from '../project/file-saving.js';
import { exportValues } from './export-dialog.js';
import { exportFileName } from './export-form.js';
import { trackListEntries } from './track-list.js';
import { cueSheetText, trackListText } from './track-list-text.js';

const KINDS = {
  cue: { type: { description: 'Cue sheet', accept: { 'application/x-cue': ['.cue'] } }, ext: '.cue' },
  txt: { type: { description: 'Text file', accept: { 'text/plain': ['.txt'] } }, ext: '.txt' },
};

function textOf(kind, entries) {
  const name = editor.projectName;
  if (kind === 'txt') return trackListText(entries, name);
  const { name: typed, format } = exportValues();
  return cueSheetText(entries, name, exportFileName(typed, format), format);
}

// `kind` is "txt" or "cue".
export async function exportTrackList(kind) {
  const entries = trackListEntries();
  if (!entries) {
    toast('Add markers first (press M) — each marker becomes a track in the list');
    return;
  }
  const { type, ext } = KINDS[kind];
  const fileName = `${editor.projectName} - track list${ext}`;
  try {
    const target = await pickSaveTarget({ suggestedName: fileName, types: [type], kind: 'exports' });
    const blob = new Blob([textOf(kind, entries)], { type: 'text/plain;charset=utf-8' });
    const saved = await deliver(target, blob, fileName);
    toast(saved ? `Saved "${saved}"` : `Saved "${fileName}" as a download`);
  } catch (error) {
    if (!isAbort(error)) toast(`Could not save: ${error?.message ?? error}`);
  }
}
