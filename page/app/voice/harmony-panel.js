// Harmonies and doubles: the singer re-sung at harmony notes of the key, each voice on its own
// track under the lead, quieter and panned.
import { desktop } from '../../desktop.js';
import { afterTrackEdit } from '../arrange/edit.js';
import { editor, state } from '../arrange/model.js';
import { pushUndo } from '../arrange/undo.js';
import { toast } from '../ui/feedback.js';
import { refreshLibRows } from '../library/library-panel.js';
import { byId, hideDialog, prepareDialog, runTool, showDialog, toolFoot } from './dialog.js';
import { fillKeyControls } from './key-guess.js';
import { addResultTrack, clipsToCopy } from './place-voice.js';
import { baseName, resultFolder, resultSource, vocalWav } from './results.js';
import { keyLabel, keyOfCopy } from './tune-panel.js';
import { harmonyTrackLook, voiceCodes } from './harmony-voices.js';

const VOICES = [['3up', '3rd above'], ['5up', '5th above'], ['6up', '6th above'], ['8up', 'Octave above'], ['3down', '3rd below'], ['4down', '4th below'], ['8down', 'Octave below']];
const START_VOICES = new Set(['3up', '3down']);
const NO_KEY_TEXT = 'No key found — pick the song\'s key so the harmonies fit the music.';

const MARKUP = `<h2>Add harmonies</h2>
<div id="hmName" class="vt-name"></div>
<div class="exrow"><label for="hmKey">Key</label><span><select id="hmKey"></select>
<select id="hmScale"><option value="major">Major</option><option value="minor">Minor</option><option value="chromatic">Fixed intervals (ignore the key)</option></select></span></div>
<div id="hmKeyInfo" class="vt-note"></div>
<div id="hmVoices" class="vt-voices">${VOICES.map(([code, label]) => `<label><input type="checkbox" value="${code}"> ${label}</label>`).join('')}
<label class="vt-wide"><input type="checkbox" value="dbl"> Double-track the lead</label></div>
<div class="exrow"><label for="hmLoose">Looseness</label><span class="vt-range">Exact <input type="range" id="hmLoose" min="0" max="100" step="1" value="50"> Loose</span></div>
<div class="exrow"><label for="hmLevel">Volume</label><span><input type="range" id="hmLevel" min="-18" max="0" step="1" value="-6"> <span id="hmLevelV">-6 dB</span></span></div>
<label><input type="checkbox" id="hmSpread" checked> Spread them left and right</label>
${toolFoot('hm', 'Add harmonies')}`;

const harmony = { clip: null, busy: false };

const voiceBoxes = () => [...byId('hmVoices').querySelectorAll('input[type=checkbox]')];
const harmonies = (n) => `${n} harmon${n > 1 ? 'ies' : 'y'}`;

// `only` 'dbl' (the menu's Double-track) ticks the double box alone.
export function openHarmony(clip, only) {
  prepareDialog('harmDlg', 'hm', MARKUP, runHarmony, wireHarmony);
  harmony.clip = clip;
  const src = editor.sources.get(clip.sourceId);
  for (const box of voiceBoxes()) box.checked = only === 'dbl' ? box.value === 'dbl' : START_VOICES.has(box.value);
  byId('hmName').textContent = baseName(src?.name ?? '');
  fillKeyControls(byId('hmKey'), byId('hmScale'), byId('hmKeyInfo'), src, clip, 'major', NO_KEY_TEXT);
  byId('hmProgress').textContent = '';
  byId('hmBarWrap').hidden = true;
  byId('hmInfo').textContent = desktop ? 'Works best on a clean voice on its own (a recording or a Vocals stem).' : 'Harmonies work in the desktop app.';
  byId('hmGo').disabled = !desktop || harmony.busy;
  showDialog('harmDlg');
}

// Every answered file read first, then one undo step for them all: a track each, right under
// the lead, one under the other. A file that cannot be read is left out; one that reads but
// does not decode fails the run before anything is placed.
async function placeHarmonies(clip, src, files, key, scale) {
  const level = 10 ** (Number(byId('hmLevel').value) / 20);
  const spread = byId('hmSpread').checked;
  const results = [];
  for (const file of files) results.push(await resultSource(file.path, 'Harmonies', src, keyOfCopy(src, key, scale)));
  pushUndo();
  const clips = clipsToCopy(clip);
  const lead = state.tracks.find((t) => t.id === clip.trackId);
  editor.selection.clear();
  let index = state.tracks.indexOf(lead) + 1;
  for (const [i, file] of files.entries()) {
    const newSrc = results[i];
    if (!newSrc) continue;
    const look = harmonyTrackLook(file, i, spread);
    const track = addResultTrack(lead, index++, look.name, look.color, clips, newSrc);
    Object.assign(track, { pan: look.pan, volume: level });
  }
  afterTrackEdit();
}

export async function runHarmony() {
  const clip = harmony.clip;
  const src = clip && editor.sources.get(clip.sourceId);
  if (!src || !desktop || harmony.busy) return;
  const voices = voiceCodes(voiceBoxes().filter((b) => b.checked).map((b) => b.value));
  if (!voices.length) {
    toast('Tick at least one harmony');
    return;
  }
  const key = Number(byId('hmKey').value);
  const scale = byId('hmScale').value;
  const label = keyLabel(key, scale);
  const run = { prefix: 'hm', key: 'harm', label: `Singing ${harmonies(voices.length)} in ${label}`, failText: 'Making harmonies failed: ' };
  await runTool(harmony, run, async (progress) => {
    const wav = await vocalWav(src);
    const answer = await desktop.voice.harmony(wav, {
      key,
      scale,
      voices,
      looseness: Number(byId('hmLoose').value),
      name: baseName(src.name),
      folder: resultFolder(src),
    });
    progress.loading('Loading the harmonies…');
    const files = answer?.files ?? [];
    await placeHarmonies(clip, src, files, key, scale);
    refreshLibRows();
    hideDialog('harmDlg');
    toast(`Added ${harmonies(files.length)} in ${label} under the lead — adjust their volume on each track`);
  });
}

function wireHarmony() {
  byId('hmLevel').addEventListener('input', () => { byId('hmLevelV').textContent = `${byId('hmLevel').value} dB`; });
}
