// The timeline's mouse tool and the cursor classes that show it.
import { redraw } from '../ui/view.js';
import { showTool } from './tools.js';
import { editor } from '../arrange/model.js';
import { $ } from '../ui/dom.js';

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
