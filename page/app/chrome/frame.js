// The frame's own elements that the editing core updates.
import { $ } from './dom.js';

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
