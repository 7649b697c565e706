// The master strip and the metronome controls in the top toolbar.
import { defaultMaster, editor, state } from '../arrange/model.js';
import { pushUndo } from '../arrange/undo.js';
import { $ } from '../ui/dom.js';
import { toast } from '../ui/feedback.js';
import { fmtDb, gainToDb } from '../ui/levels.js';
import { sliderUndoStep } from '../ui/slider-step.js';
import { masterVolume } from './master-chain.js';
import { playback } from './playback.js';
import { restartPlayback } from './transport.js';

const MASTER_TC = 0.02;
const SLIDER_MIN_DB = -61;
const SILENT_DB = -60.95;

export const masterOf = () => (state.master ??= defaultMaster());

export function renderMasterControls() {
  const master = masterOf();
  $('#masterVol').value = String(Math.max(SLIDER_MIN_DB, gainToDb(master.volume)));
  $('#masterVal').textContent = fmtDb(master.volume);
  $('#btnLimiter').classList.toggle('on', !!master.limiter);
}

export function applyMaster() {
  const chain = playback.masterChain;
  if (!editor.playing || !chain) return;
  if (chain.limiter !== !!masterOf().limiter) restartPlayback();
  else chain.gain.gain.setTargetAtTime(masterVolume(masterOf()), chain.gain.context.currentTime, MASTER_TC);
}

const sliderGain = (db) => (db <= SILENT_DB ? 0 : 10 ** (db / 20));

export function toggleLimiter() {
  pushUndo();
  const master = masterOf();
  master.limiter = !master.limiter;
  renderMasterControls();
  applyMaster();
  toast(master.limiter ? "Limiter on — the mix can't distort" : 'Limiter off');
}

export function toggleMetronome() {
  editor.metronomeOn = !editor.metronomeOn;
  $('#btnMetro').classList.toggle('on', editor.metronomeOn);
  if (editor.playing) restartPlayback();
}

export function wireMasterStrip() {
  const vol = $('#masterVol');
  const takeStep = sliderUndoStep(vol);
  vol.addEventListener('input', () => {
    takeStep();
    masterOf().volume = sliderGain(Number(vol.value));
    $('#masterVal').textContent = fmtDb(masterOf().volume);
    applyMaster();
  });
  vol.addEventListener('change', () => vol.blur());
  vol.addEventListener('dblclick', () => {
    takeStep();
    masterOf().volume = 1;
    renderMasterControls();
    applyMaster();
  });
  $('#btnLimiter').addEventListener('click', toggleLimiter);
  const metroVol = $('#metroVol');
  metroVol.addEventListener('input', () => (editor.metronomeVol = Number(metroVol.value)));
  metroVol.addEventListener('change', () => {
    if (editor.playing && editor.metronomeOn) restartPlayback();
    metroVol.blur();
  });
}
