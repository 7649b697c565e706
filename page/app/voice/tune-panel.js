// Auto-tune: pulls a vocal's pitch onto the notes of a key and places the tuned copy on a new
// track under the original.
import { desktop } from '../../desktop.js';
import { editor } from '../arrange/model.js';
import { refreshLibRows } from '../library/library-panel.js';
import { toast } from '../ui/feedback.js';
import { KEY_NAMES } from '../arrange/musical-keys.js';
import { byId, hideDialog, prepareDialog, runTool, showDialog, toolFoot } from './dialog.js';
import { fillKeyControls } from './key-guess.js';
import { placeVoice } from './place-voice.js';
import { baseName, requiredResult, resultFolder, vocalWav } from './results.js';

const MARKUP = `<h2>Auto-tune</h2>
<div id="atName" class="vt-name"></div>
<div class="exrow"><label for="atKey">Key</label><span><select id="atKey"></select>
<select id="atScale"><option value="major">Major</option><option value="minor">Minor</option><option value="chromatic">Chromatic (any note)</option></select></span></div>
<div id="atKeyInfo" class="vt-note"></div>
<div class="exrow"><label for="atSpeed">Effect</label><span class="vt-range">Natural <input type="range" id="atSpeed" min="0" max="100" step="1" value="45"> Robotic</span></div>
<div class="exrow"><label for="atSmooth">Smooth</label><span class="vt-range">Off <input type="range" id="atSmooth" min="0" max="100" step="1" value="40"> Steady</span></div>
<label><input type="checkbox" id="atPolish" checked> Polish the tone: even out volume, soften harsh "s" sounds</label><br>
<label><input type="checkbox" id="atMute" checked> Mute the original track</label>
${toolFoot('at', 'Auto-tune')}`;

const tune = { clip: null, busy: false };

// How long a note takes to be pulled in tune: 150 ms at Natural down to 0 at Robotic.
export function tuneSpeedMs() {
  return (100 - Number(byId('atSpeed').value)) * 1.5;
}

// "chromatic", or the key's name and scale such as "F# minor".
export function keyLabel(key, scale) {
  return scale === 'chromatic' ? 'chromatic' : `${KEY_NAMES[key]} ${scale}`;
}

// The key a tuned or harmonised copy is in: the original's for chromatic, else the chosen one.
export function keyOfCopy(src, key, scale) {
  return scale === 'chromatic' ? src.key : { pc: key, mode: scale };
}

export function openTune(clip) {
  prepareDialog('tuneDlg', 'at', MARKUP, runTune);
  tune.clip = clip;
  const src = editor.sources.get(clip.sourceId);
  byId('atName').textContent = baseName(src?.name ?? '');
  fillKeyControls(byId('atKey'), byId('atScale'), byId('atKeyInfo'), src, clip);
  byId('atProgress').textContent = '';
  byId('atBarWrap').hidden = true;
  byId('atInfo').textContent = desktop ? 'Works best on a voice on its own (a recording or a Vocals stem).' : 'Auto-tune works in the desktop app.';
  byId('atGo').disabled = !desktop || tune.busy;
  showDialog('tuneDlg');
}

export async function runTune() {
  const clip = tune.clip;
  const src = clip && editor.sources.get(clip.sourceId);
  if (!src || !desktop || tune.busy) return;
  const key = Number(byId('atKey').value);
  const scale = byId('atScale').value;
  const label = keyLabel(key, scale);
  await runTool(tune, { prefix: 'at', key: 'tune', label: `Tuning to ${label}`, failText: 'Auto-tune failed: ' }, async (progress) => {
    const wav = await vocalWav(src);
    const res = await desktop.voice.autotune(wav, {
      key,
      scale,
      speed: tuneSpeedMs(),
      smooth: Number(byId('atSmooth').value),
      polish: byId('atPolish').checked,
      label,
      name: baseName(src.name),
      folder: resultFolder(src),
    });
    progress.loading('Loading the tuned vocal…');
    const newSrc = await requiredResult(res.path, 'Auto-tune', src, keyOfCopy(src, key, scale));
    placeVoice(clip, src, newSrc, label, byId('atMute').checked, `Auto-tune (${label})`, '#4fe0d0');
    refreshLibRows();
    hideDialog('tuneDlg');
    toast(`Auto-tuned to ${label} — compare with the original by muting/unmuting the tracks`);
  });
}
