// The timeline's mouse tool and the cursor classes that show it.
import { redraw } from './view.js';
import { hooks } from '../hooks.js';
import { editor } from '../arrange/model.js';
import { $ } from '../chrome/dom.js';

export function setMouseTool(tool) {
  editor.tool = tool;
  document.body.classList.toggle('timeline-hand', tool === 'hand');
  document.body.classList.toggle('timeline-zoom', tool === 'zoom');
  const hand = $('#navHand');
  if (hand) {
    hand.classList.toggle('on', tool === 'hand');
    hand.setAttribute('aria-pressed', String(tool === 'hand'));
  }
  hooks.showTool(tool);
  redraw();
}
