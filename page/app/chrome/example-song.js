// Help → Open the example song: a new project with four parts made on the page, timed by hand
// (never by the detector), two markers, and marked saved.
import { newProject } from '../project/new-project.js';
import { setDirty, setProjectName } from '../project/unsaved.js';
import { refreshLibRows } from '../library/library-panel.js';
import { addMarker } from '../arrange/flag-edits.js';
import { afterTrackEdit } from '../arrange/edit.js';
import { editor, state } from '../arrange/model.js';
import { addSourceClip, setBpm } from '../arrange/placing.js';
import { encodeWav } from '../formats/wav.js';
import { ensureDecoded } from '../library/decoding.js';
import { makeSource } from '../library/sources.js';
import { EX_BPM, EX_RATE, renderExamplePart } from './example-render.js';
import { toast } from '../ui/feedback.js';

const PARTS = [['drums', 'Drums'], ['bass', 'Bass'], ['chords', 'Chords'], ['melody', 'Melody']];
const A_MINOR = { pc: 9, mode: 'minor' };
const CHORUS_BEAT = 32;

async function addPart(channels, name, row) {
  const wav = encodeWav(channels, EX_RATE, 16, Math.random);
  const file = new File([wav], `${name}.wav`, { type: 'audio/wav' });
  const src = makeSource(file, `Example song/${file.name}`);
  if (!editor.libOrder.includes(src.id)) editor.libOrder.push(src.id);
  await ensureDecoded(src);
  Object.assign(src, { bpm: EX_BPM, detectedBpm: EX_BPM, firstBeat: 0, detectedFirstBeat: 0, beatmatch: true, key: { ...A_MINOR }, analyzed: true });
  const clip = await addSourceClip(src, 0, row);
  if (!clip) throw new Error(`Could not read ${file.name}`);
  Object.assign(clip, { startBeat: 0, offset: 0 });
  const track = state.tracks.find((t) => t.id === clip.trackId);
  if (track) track.name = name;
}

export async function openExampleSong() {
  // Declined, or the user went on working while it asked: their project stays as it is.
  if (!(await newProject()) || state.clips.length) return;
  toast('Making the example song…');
  setBpm(EX_BPM, false, 0);
  try {
    const rendered = await Promise.all(PARTS.map(([kind]) => renderExamplePart(kind)));
    for (const [row, [, name]] of PARTS.entries()) await addPart(rendered[row], name, row);
  } catch (err) {
    toast(`Could not make the example song: ${err?.message ?? err}`);
    return;
  }
  addMarker(0).name = 'Verse';
  addMarker(CHORUS_BEAT).name = 'Chorus';
  setProjectName('Example song');
  editor.playhead = 0;
  editor.selection.clear();
  afterTrackEdit();
  setDirty(false);
  refreshLibRows();
  toast('The example song: press Space to play. Try muting a track (M), moving a clip, or Tempo → Set the project tempo.', 10000);
}
