// The transport clock: the project cursor in bars and in time, and the tempo there.
import { $ } from '../ui/dom.js';
import { fmtBars, fmtTime } from '../arrange/format.js';
import { beatToSec, bpmAt } from '../arrange/tempo-map.js';
import { projectCursorBeat } from './cursor.js';

const setText = (el, text) => {
  if (el.textContent !== text) el.textContent = text;
};

export function updateClock() {
  const beat = projectCursorBeat();
  setText($('#clockBars'), fmtBars(beat));
  setText($('#clockTime'), fmtTime(beatToSec(beat)));
  const bpm = $('#bpmInput');
  if (document.activeElement !== bpm) {
    const text = String(Math.round(bpmAt(beat) * 100) / 100);
    if (bpm.value !== text) bpm.value = text;
  }
}
