// The properties panel's clip gain slider: one undo step per slide or double-click, silence at
// the bottom, a double-click for 0 dB; the new gain is heard once the slide ends.
import { restartPlayback } from '../audio/transport.js';
import { redraw } from '../ui/view.js';
import { editor } from '../arrange/model.js';
import { sliderUndoStep } from '../ui/slider-step.js';
import { fmtDb, gainToDb } from '../ui/levels.js';

const FLOOR_DB = -61;
const SILENT_AT_DB = -60.95;

export const sliderDb = (gain) => Math.max(FLOOR_DB, gainToDb(gain));
export const gainOfDb = (db) => (db <= SILENT_AT_DB ? 0 : 10 ** (db / 20));

function heard() {
  if (editor.playing) restartPlayback();
}

export function wireClipGain(slider, readout, clip) {
  const takeStep = sliderUndoStep(slider);
  slider.value = String(sliderDb(clip.gain ?? 1));
  slider.addEventListener('input', () => {
    takeStep();
    clip.gain = gainOfDb(Number(slider.value));
    readout.textContent = fmtDb(clip.gain);
    redraw();
  });
  slider.addEventListener('change', heard);
  slider.addEventListener('dblclick', () => {
    takeStep();
    clip.gain = 1;
    slider.value = '0';
    readout.textContent = fmtDb(1);
    redraw();
    heard();
  });
}
