// The frame's own elements that the editing core updates.
import { $ } from './dom.js';
import { editor } from '../arrange/model.js';

// Callers hide it while a take is recorded, whatever the arrangement holds.
export function showEmptyHint(shown) {
  $('#emptyHint').hidden = !shown;
}

export function showBpm(bpm) {
  $('#bpmInput').value = String(bpm);
}

export function showLoop(on) {
  $('#btnLoop')?.classList.toggle('on', on);
}

export function showTapLabel(text) {
  const button = $('#tapTempo');
  if (button) button.textContent = text;
}

// The selectors and toggles that show view settings a loaded project brings.
export function showViewControls() {
  $('#snapSelect').value = editor.snapMode;
  $('#stretchSelect').value = editor.stretchMode;
  showLoop(editor.loop.on);
  $('#btnMetro').classList.toggle('on', editor.metronomeOn);
  $('#metroVol').value = String(editor.metronomeVol);
}
