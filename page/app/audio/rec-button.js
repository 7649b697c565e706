// The Rec button while a take runs: its "on" look, and the input level and pulse that each
// captured block sets. Blocks arrive between frames; their level is written in the next animation
// frame, after the frame loop has read its sizes, since a style change between frames cost the page
// one more hover hit test each time.
import { $ } from '../ui/dom.js';

const pending = { frame: 0, level: '', glow: '' };

function writeLevel() {
  pending.frame = 0;
  const { style } = $('#btnRec');
  style.setProperty('--lvl', pending.level);
  style.setProperty('--glow', pending.glow);
}

// `level` as a CSS percentage, `glow` from 0 to 1; the last values before a frame are shown.
export function showLevel(level, glow) {
  pending.level = level;
  pending.glow = glow;
  pending.frame ||= requestAnimationFrame(writeLevel);
}

export function showRecording(on) {
  const button = $('#btnRec');
  button.classList.toggle('on', on);
  if (on) return;
  cancelAnimationFrame(pending.frame);
  pending.frame = 0;
  button.style.removeProperty('--lvl');
  button.style.removeProperty('--glow');
}
