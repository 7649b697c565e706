// The timeline's mouse tool, the cursor classes and the toolbar buttons that show it.
import { redraw } from '../ui/view.js';
import { editor } from '../arrange/model.js';
import { $ } from '../ui/dom.js';

// The toolbar's tool buttons follow the tool, whoever set it (the Zoom and Hand tools too).
function showTool(tool) {
  $('#zoomBox')?.classList.toggle('on', tool === 'zoom');
  $('#toolSelect')?.classList.toggle('on', tool === 'select');
  $('#toolSplit')?.classList.toggle('on', tool === 'split');
}

export function setMouseTool(tool) {
  editor.tool = tool;
  document.body.classList.toggle('timeline-hand', tool === 'hand');
  document.body.classList.toggle('timeline-zoom', tool === 'zoom');
  const hand = $('#navHand');
  if (hand) {
    hand.classList.toggle('on', tool === 'hand');
    hand.setAttribute('aria-pressed', String(tool === 'hand'));
  }
  showTool(tool);
  redraw();
}
