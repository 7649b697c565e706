// The voice changer: re-sings a vocal clip in another voice with a voice model of the add-on and
// places the result on a new track under the original.
import { desktop } from '../../desktop.js';
import { editor } from '../arrange/model.js';
import { offerAddon } from '../stems/stems-dialog.js';
import { toast } from '../ui/feedback.js';
import { refreshLibRows } from '../library/library-panel.js';
import { byId, hideDialog, prepareDialog, runTool, showDialog, toolFoot } from './dialog.js';
import { placeVoice } from './place-voice.js';
import { baseName, requiredResult, stemsFolder, vocalWav } from './results.js';

const MODEL_KEY = 'corvessa:voiceModel';
const VOCAL_WORDS = /vocal|voice|acapella|a cappella|vox/i;

const MARKUP = `<h2>Change voice (AI)</h2>
<div id="vcName" class="vt-name"></div>
<div id="vcHint" class="vt-hint">Works best on a vocals-only track: right-click the song → AI → Separate stems first, then change the voice on the Vocals track.</div>
<p class="vt-rights">Only use voices you have the right to use: your own, or a model whose owner allows it. Don't use it to pass yourself off as a real person or to mislead listeners.</p>
<div class="exrow"><label for="vcModel">Voice</label><span><select id="vcModel"></select> <button id="vcAdd">Add voice…</button></span></div>
<div class="exrow"><label for="vcPitch">Pitch</label><span><select id="vcPitch"></select><br><label><input type="checkbox" id="vcKeep" checked> Keep the key</label></span></div>
<div class="exrow"><label for="vcIndex">Likeness</label><span><input type="range" id="vcIndex" min="0" max="1" step="0.05" value="0.5"> <span id="vcIndexV">50%</span></span></div>
<div class="exrow"><label for="vcProtect">Protect</label><span><input type="range" id="vcProtect" min="0" max="0.5" step="0.01" value="0.33"> <span id="vcProtectV">0.33</span></span></div>
<label><input type="checkbox" id="vcMute" checked> Mute the original track</label>
${toolFoot('vc', 'Change voice')}`;

const voice = { clip: null, busy: false };

const signed = (n) => (n > 0 ? `+${n}` : n < 0 ? `−${-n}` : '0');

function pitchLabel(n) {
  const same = n % 12 === 0 ? ' (same key)' : '';
  return `${signed(n)} semitone${Math.abs(n) === 1 ? '' : 's'}${same}`;
}

export function fillVoicePitch() {
  const sel = byId('vcPitch');
  const wanted = Number(sel.value) || 12;
  const entries = byId('vcKeep').checked
    ? [[12, '+12 — up an octave (male → female), same key'], [0, '0 — same notes'], [-12, '−12 — down an octave (female → male), same key']]
    : Array.from({ length: 25 }, (_, i) => [12 - i, pitchLabel(12 - i)]);
  sel.replaceChildren(...entries.map(([value, label]) => new Option(label, String(value))));
  const has = entries.some(([value]) => value === wanted);
  sel.value = String(has ? wanted : Math.sign(wanted) * 12);
}

export async function fillVoiceModels(select) {
  const sel = byId('vcModel');
  let models = [];
  try {
    models = (await desktop.voice.models()) || [];
  } catch {
    models = [];
  }
  if (models.length) {
    sel.replaceChildren(...models.map((m) => new Option(m.index ? m.name : `${m.name}  (no index)`, m.name)));
  } else {
    sel.replaceChildren(new Option('No voices yet — click Add voice…', ''));
  }
  let remembered = null;
  try {
    remembered = localStorage.getItem(MODEL_KEY);
  } catch {
    remembered = null;
  }
  const want = select ?? remembered;
  if (want && models.some((m) => m.name === want)) sel.value = want;
  const chosen = models.find((m) => m.name === sel.value);
  byId('vcIndex').disabled = !chosen?.index;
  return models;
}

function enableGo(models) {
  byId('vcGo').disabled = voice.busy || !models.length;
}

export async function openVoice(clip) {
  prepareDialog('voiceDlg', 'vc', MARKUP, runVoice, wireVoice);
  voice.clip = clip;
  const src = editor.sources.get(clip.sourceId);
  byId('vcName').textContent = baseName(src?.name ?? '');
  byId('vcHint').hidden = VOCAL_WORDS.test(`${src?.name ?? ''} ${src?.path ?? ''}`);
  byId('vcProgress').textContent = '';
  byId('vcBarWrap').hidden = true;
  fillVoicePitch();
  showDialog('voiceDlg');
  byId('vcGo').disabled = true;
  const info = byId('vcInfo');
  if (!desktop) {
    info.textContent = 'The voice changer works in the desktop app.';
    return;
  }
  info.textContent = 'Starting the voice changer…';
  let st;
  try {
    st = await desktop.voice.status();
  } catch (err) {
    info.textContent = `The voice changer did not start: ${err?.message ?? err}`;
    return;
  }
  if (!st?.available) {
    if (offerAddon) offerAddon(info, st, () => openVoice(clip));
    else info.textContent = st?.reason ?? '';
    return;
  }
  info.textContent = st.device === 'cuda' ? `Uses your ${st.gpu || 'GPU'}.` : 'Runs on the CPU — can take a few minutes.';
  enableGo(await fillVoiceModels());
}

export async function addVoiceModel() {
  if (!desktop) return;
  const pth = await desktop.pickOpenFile('RVC voice model (.pth)', ['pth'], { kind: 'voices' });
  if (!pth) return;
  toast('Now choose the model\'s .index file if it has one (or cancel if not)');
  const index = (await desktop.pickOpenFile('Voice model index (optional)', ['index'], { kind: 'voices' })) || null;
  const wished = desktop.basename(pth).replace(/\.pth$/i, '');
  try {
    const added = await desktop.voice.addModel(pth, index, wished);
    const name = typeof added === "string" && added ? added : wished;
    enableGo(await fillVoiceModels(name));
    toast(`Added the voice "${name}" (kept in your Music folder)`);
  } catch (err) {
    toast(`Could not add the voice: ${err?.message ?? err}`);
  }
}

export async function runVoice() {
  const clip = voice.clip;
  const src = clip && editor.sources.get(clip.sourceId);
  const model = byId('vcModel').value;
  if (!src || voice.busy || !model) return;
  const pitch = Number(byId('vcPitch').value);
  try {
    localStorage.setItem(MODEL_KEY, model);
  } catch {
    // the choice is only a convenience
  }
  const run = { prefix: 'vc', key: 'voice', label: `Changing the voice to "${model}"`, everyMs: 700, failText: 'Voice change failed: ' };
  await runTool(voice, run, async (progress) => {
    const wav = await vocalWav(src);
    const folder = stemsFolder(src);
    const res = await desktop.voice.convert(wav, {
      model,
      pitch,
      indexRate: Number(byId('vcIndex').value),
      protect: Number(byId('vcProtect').value),
      name: baseName(src.name),
      folder: folder ?? '',
    });
    progress.loading('Loading the new voice…');
    const newSrc = await requiredResult(res.path, 'Voice', src, pitch % 12 === 0 ? src.key : undefined);
    placeVoice(clip, src, newSrc, model, byId('vcMute').checked);
    refreshLibRows();
    hideDialog('voiceDlg');
    toast(`Voice changed to "${model}" (${pitch > 0 ? '+' : ''}${pitch}) — saved in your Music folder`);
  });
}

function wireVoice() {
  byId('vcKeep').addEventListener('change', fillVoicePitch);
  byId('vcModel').addEventListener('change', () => fillVoiceModels(byId('vcModel').value));
  byId('vcIndex').addEventListener('input', () => { byId('vcIndexV').textContent = `${Math.round(byId('vcIndex').value * 100)}%`; });
  byId('vcProtect').addEventListener('input', () => { byId('vcProtectV').textContent = Number(byId('vcProtect').value).toFixed(2); });
  byId('vcAdd').addEventListener('click', addVoiceModel);
}
