// Separating the dialog's song (or reusing an earlier result): progress while the host works,
// then each stem as a source with the song's timing, placed under the song's track.
import { writeStemTiming } from '../library/stem-timing.js';
import { renderLibrary } from '../library/library-panel.js';
import { stripExt } from '../arrange/format.js';
import { editor } from '../arrange/model.js';
import { $ } from '../ui/dom.js';
import { setStatus, toast } from '../ui/feedback.js';
import { ensureDecoded } from '../library/decoding.js';
import { freeSourcePath, makeSource } from '../library/sources.js';
import { placeStems } from './place-stems.js';
import { failureText, stemsApi } from './stems-api.js';
import { closeStemsDialog, setStemActionsDisabled, showStemProgress } from './stems-dialog-view.js';
import { storeStemFormat, stemsUi } from './stems-state.js';
import { forgetStemWav, stemWavFor } from './stem-wav.js';

export const POLL_MS = 700;
const SONG_TIMING = ['bpm', 'detectedBpm', 'firstBeat', 'detectedFirstBeat', 'markA', 'beatmatch'];

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// "4 stems" for both four-stem modes: the chosen option's text before " —".
function modeLabel(select) {
  return select.options[select.selectedIndex].textContent.split(' —')[0];
}

export function deviceText(device) {
  if (device == null) return '';
  return device === 'cuda' ? ' on GPU' : ' on CPU';
}

// The progress line of a job that is not done yet; `progress` may be null.
export function jobProgress(job, label, seconds) {
  const done = job.progress ?? 0;
  const text =
    job.state === 'queued'
      ? 'Waiting for the previous separation…'
      : `Separating ${label}${deviceText(job.device)}… ${Math.round(done * 100)}% (${seconds}s)`;
  return { fraction: 0.02 + done * 0.9, text };
}

async function untilDone(job, label) {
  const started = Date.now();
  while (job.state !== 'done') {
    if (job.state === 'error') throw new Error(job.error);
    const { fraction, text } = jobProgress(job, label, Math.floor((Date.now() - started) / 1000));
    showStemProgress(fraction, text);
    await wait(POLL_MS);
    job = await stemsApi.job(job.id);
  }
  return job;
}

// The stem's host path: what the job lists, else the folder and the file of the job's format.
export function stemServerPath(job, stem, ext) {
  return job.files?.[stem] ?? `${job.folder}/${stem}.${ext}`;
}

// The stem's library path, "Stems/{folder}/{file}", numbered when the song was separated again
// in this session.
export const stemLibraryPath = (folder, fileName, serverPath, sources = editor.sources) =>
  freeSourcePath(`Stems/${folder}`, fileName, serverPath, sources);

async function stemSource(job, stem, ext, song, label, songSrc) {
  const mp3 = ext === 'mp3';
  const bytes = await stemsApi.file(job.id, stem);
  const file = new File([bytes], `${song} - ${stem}.${ext}`, { type: mp3 ? 'audio/mpeg' : 'audio/wav', lastModified: Date.now() });
  const serverPath = stemServerPath(job, stem, ext);
  const src = makeSource(file, stemLibraryPath(`${song} (${label}${mp3 ? ', mp3' : ''})`, `${stem}.${ext}`, serverPath));
  src.serverPath = serverPath;
  for (const field of SONG_TIMING) src[field] = songSrc[field];
  src.analyzed = true; // the stems share the song's timing: nothing to detect
  await ensureDecoded(src);
  if (!editor.libOrder.includes(src.id)) editor.libOrder.push(src.id);
  return src;
}

export async function runStems(fresh) {
  const clip = stemsUi.stemClip;
  const src = clip ? editor.sources.get(clip.sourceId) : null;
  if (!src || stemsUi.stemBusy) return;
  const earlier = fresh ? null : stemsUi.stemExisting;
  stemsUi.stemBusy = true;
  setStemActionsDisabled(true);
  const mode = $('#stMode').value;
  const label = modeLabel($('#stMode'));
  const format = $('#stFormat').value;
  storeStemFormat(format);
  const song = stripExt(src.name);
  try {
    let job = earlier;
    if (!job) {
      showStemProgress(0, 'Preparing audio…');
      const wav = await stemWavFor(src);
      showStemProgress(0.02, 'Sending to Demucs…');
      job = await stemsApi.separate(wav.blob, mode, song, format, fresh);
    }
    const ext = job.ext || format;
    job = await untilDone(job, label);
    showStemProgress(0.94, 'Loading stems…');
    const stems = [];
    for (const stem of job.stems) stems.push({ stem, src: await stemSource(job, stem, ext, song, label, src) });
    if (job.folder) writeStemTiming(job.folder, src);
    placeStems(clip, src, stems, $('#stMute').checked);
    renderLibrary();
    const reused = job.cached ? ' (reused earlier result)' : '';
    showStemProgress(1, `Done${reused}. Stems saved in ${job.folder}`);
    closeStemsDialog();
    forgetStemWav();
    toast(`Separated into ${stems.length} stems${reused} — saved in your Music folder`);
  } catch (error) {
    $('#stProgress').textContent = `Separation failed: ${failureText(error)}`;
  } finally {
    stemsUi.stemBusy = false;
    setStemActionsDisabled(false);
    setStatus('stems', null);
  }
}
