// A long range rendered window by window against the same range rendered in one context: each
// window runs its effects in before its first frame, so the windows join without a seam. The
// arrangement runs for 24 s with a vocal preset, the DJ filter on a line, an echo, two reverbs
// (shared and not), a volume line and plain clips, windows of 3 s, so that most windows start
// long after the effects' run-in began and every seam falls inside sound.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageSession } from '../support/browser.js';
import { clip, echo, reverb, setUp, track } from '../support/split-render.js';
import { defaultFx } from '../../../page/app/audio/fx-record.js';

const RATE = 22050;
const BEATS = 48;

const LONG = {
  tracks: [
    track('vocal', { pan: -0.5, fx: { ...defaultFx(), vocal: { preset: 'pop', amount: 0.7 } } }),
    track('filter', { fx: { ...defaultFx(), filter: 0.3, echo }, env: { filter: [{ beat: 0, v: -0.4 }, { beat: 40, v: 0.5 }] } }),
    track('room', { pan: 0.3, fx: reverb(1.5, 0.4) }),
    track('hall', { pan: -0.2, fx: reverb(1.5, 0.3) }),
    track('line', { env: { volume: [{ beat: 1, v: 0.2 }, { beat: 44, v: 1.3 }] } }),
    track('plain', { volume: 0.8 }),
  ],
  clips: Array.from({ length: BEATS / 4 }, (_, k) => [
    clip(`v${k}`, 'vocal', 'noise', 4 * k, 1.5, k % 3),
    clip(`f${k}`, 'filter', 'high', 4 * k + 1, 1.2),
    clip(`r${k}`, 'room', 'noise', 4 * k + 2, 1.8, 1),
    clip(`h${k}`, 'hall', 'mono', 4 * k + 0.5, 1),
    clip(`l${k}`, 'line', 'low', 4 * k, 2),
    clip(`p${k}`, 'plain', k % 2 ? 'low' : 'high', 4 * k + 3, 0.9),
  ]).flat(),
};

let session, page;
before(async () => {
  session = await startPageSession();
  page = await session.browser.newPage();
  await page.goto(session.url + 'blank.html');
  await page.evaluate(setUp, { ...LONG, rate: RATE });
});
after(() => session?.close());

test('windows of a long render join into the render in one context', async () => {
  const r = await page.evaluate(async ({ rate, beats }) => {
    const { beatToSec } = await import('/app/arrange/tempo-map.js');
    const { fxTail } = await import('/app/audio/fx-record.js');
    const { renderTracks } = await import('/app/export/offline-render.js');
    const { renderInWindows, runInSeconds } = await import('/app/export/render-windows.js');
    const frames = Math.ceil((beatToSec(beats) + fxTail()) * rate) + 1;
    const Native = window.OfflineAudioContext;
    const lengths = [];
    window.OfflineAudioContext = class extends Native {
      constructor(...args) {
        super(...args);
        lengths.push(this.length);
      }
    };
    let windowed;
    try {
      windowed = await renderInWindows(rate, frames, 0, beats, 3 * rate);
    } finally {
      window.OfflineAudioContext = Native;
    }
    const whole = await renderTracks(rate, frames, 0, beats, { master: true, contexts: 1 });
    let diff = 0;
    let peak = 0;
    for (let c = 0; c < 2; c++) {
      const x = whole.getChannelData(c);
      const y = windowed.getChannelData(c);
      for (let i = 0; i < x.length; i++) {
        diff = Math.max(diff, Math.abs(x[i] - y[i]));
        peak = Math.max(peak, Math.abs(x[i]));
      }
    }
    return { diff, peak, frames, length: windowed.length, longest: Math.max(...lengths), runIn: runInSeconds() };
  }, { rate: RATE, beats: BEATS });
  assert.equal(r.length, r.frames);
  // a window's context starts up to one block before its run-in
  assert.ok(r.longest <= Math.ceil((3 + r.runIn) * RATE) + 128, `no context longer than a window and its run-in: ${r.longest}`);
  assert.ok(r.peak > 0.5, `loud enough to matter: ${r.peak}`);
  assert.ok(r.diff < 1e-4, `largest difference ${r.diff}`);
});
