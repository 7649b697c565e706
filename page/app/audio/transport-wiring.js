// The transport bar's buttons and the Loop button, the master meter's canvas, and the output's
// sleep while idle.
import { $ } from '../ui/dom.js';
import { MASTER_ID, meterCanvases } from './meters.js';
import { stopAndReturn, toggleLoop, togglePlayStop } from './transport.js';
import { wireMasterStrip } from './master-strip.js';
import { startOutputSleep } from './output-sleep.js';

export function wireTransport() {
  $('#btnPlay').addEventListener('click', togglePlayStop);
  $('#btnStop').addEventListener('click', stopAndReturn);
  $('#btnLoop').addEventListener('click', toggleLoop);
  meterCanvases.set(MASTER_ID, $('#masterMeter'));
  wireMasterStrip();
  startOutputSleep();
}
