// The master meter's canvas and strip, and the output's sleep while idle.
import { $ } from '../ui/dom.js';
import { MASTER_ID, meterCanvases } from './meters.js';
import { wireMasterStrip } from './master-strip.js';
import { startOutputSleep } from './output-sleep.js';

export function wireTransport() {
  meterCanvases.set(MASTER_ID, $('#masterMeter'));
  wireMasterStrip();
  startOutputSleep();
}
