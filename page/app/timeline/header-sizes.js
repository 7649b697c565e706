// The track headers' heights follow their lanes; short and tiny headers hide some controls.
import { state } from '../arrange/model.js';
import { trackH } from '../ui/geometry.js';
import { $ } from '../ui/dom.js';

const SHORT_H = 84;
const TINY_H = 74;

export function sizeHeaders() {
  const inner = $('#headersInner');
  if (!inner) return;
  [...inner.children].forEach((el, i) => {
    const track = state.tracks[i];
    if (!track) return;
    const h = trackH(i);
    el.style.height = `${h}px`;
    el.classList.toggle('short', h < SHORT_H);
    el.classList.toggle('tiny', h < TINY_H);
  });
}
