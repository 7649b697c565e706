// Opening the stems dialog for a clip: is the add-on ready, and was this song separated the same
// way before? Also the add-on offer that the voice tools share.
import { desktop } from '../../desktop.js';
import { stripExt } from '../arrange/format.js';
import { editor } from '../arrange/model.js';
import { $ } from '../ui/dom.js';
import { closesOn, showOwning } from '../ui/key-owners.js';
import { installAddon } from './addons.js';
import { runStems } from './run-stems.js';
import { stemsApi } from './stems-api.js';
import { closeStemsDialog, hideExistingStems, showExistingStems } from './stems-dialog-view.js';
import { storedStemFormat, stemsUi } from './stems-state.js';
import { forgetStemWav, stemWavFor } from './stem-wav.js';

const STARTING = 'Starting the separation engine… (a few seconds; up to half a minute the first time after starting the computer)';
const NO_ENGINE = 'Stem separation needs the app started from the "Sonavell" shortcut (not opened as a file).';

function button(label, primary, run) {
  const el = document.createElement('button');
  el.textContent = label;
  if (primary) el.className = 'primary';
  el.addEventListener('click', run);
  return el;
}

// A status that is not available: its reason, and in the desktop program the way to install it.
export function offerAddon(info, st, recheck) {
  info.textContent = st?.reason ?? '';
  if (!desktop || !st?.installable) return;
  const row = document.createElement('div');
  row.className = 'exbtns addon-offer';
  row.append(button('Install', true, () => installAddon(st.installable)), button('Check again', false, recheck));
  info.append(row);
}

const songOf = (clip) => (clip ? editor.sources.get(clip.sourceId) ?? null : null);

async function checkExistingStems() {
  hideExistingStems();
  stemsUi.stemExisting = null; // nothing is on offer until this lookup finds it
  const go = $('#stGo');
  go.textContent = 'Separate';
  go.disabled = !stemsUi.stemsReady || stemsUi.stemBusy;
  const src = songOf(stemsUi.stemClip);
  if (!src || !stemsUi.stemsReady || !stemsApi.lookup) return;
  const mode = $('#stMode').value;
  const format = $('#stFormat').value;
  const question = `${src.id}|${mode}|${format}`;
  stemsUi.question = question;
  go.disabled = true;
  let answer = null;
  try {
    const wav = await stemWavFor(src);
    if (wav.digest) answer = await stemsApi.lookup(wav.digest, mode, stripExt(src.name), format);
  } catch {
    answer = null;
  }
  if (stemsUi.question !== question || $('#stemsDlg').hidden) return;
  go.disabled = stemsUi.stemBusy;
  if (!answer || answer.state !== 'done') return;
  stemsUi.stemExisting = answer;
  showExistingStems(answer);
  go.textContent = 'Use existing stems';
  const fresh = $('#stNew');
  fresh.hidden = false;
  fresh.disabled = stemsUi.stemBusy;
}

export async function openStems(clip) {
  stemsUi.stemClip = clip;
  stemsUi.stemsReady = false;
  stemsUi.stemExisting = null;
  hideExistingStems();
  const go = $('#stGo');
  go.textContent = 'Separate';
  const src = songOf(clip);
  $('#stName').textContent = src ? stripExt(src.name) : '';
  $('#stProgress').textContent = '';
  $('#stFormat').value = storedStemFormat();
  $('#stBarWrap').hidden = true;
  showOwning($('#stemsDlg'), closesOn(closeDialog));
  go.disabled = true;
  const info = $('#stInfo');
  info.textContent = STARTING;
  let st;
  try {
    st = await stemsApi.status();
  } catch {
    if (stemsUi.stemClip === clip) info.textContent = NO_ENGINE;
    return;
  }
  if (stemsUi.stemClip !== clip) return;
  if (st?.available === true) {
    info.textContent = st.device === 'cuda' ? `Uses your ${st.gpu || 'GPU'} — usually under a minute per song.` : 'Runs on the CPU — can take a few minutes per song.';
    stemsUi.stemsReady = true;
    checkExistingStems();
  } else {
    offerAddon(info, st, () => openStems(clip));
  }
}

// Closing leaves a separation under way running; it places its stems when they are ready.
function closeDialog() {
  closeStemsDialog();
  if (!stemsUi.stemBusy) forgetStemWav();
}

export function wireStemsDialog() {
  $('#stGo').addEventListener('click', () => runStems(false));
  $('#stNew').addEventListener('click', () => runStems(true));
  $('#stCancel').addEventListener('click', closeDialog);
  $('#stMode').addEventListener('change', checkExistingStems);
  $('#stFormat').addEventListener('change', checkExistingStems);
}
