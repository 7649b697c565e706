import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement, untilDrawn } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

// One vocal clip of 6 s at 120 BPM (24 px a beat): a quiet, a loud and a middle phrase.
const FIXTURE = {
  tracks: [{ id: 't0', name: 'Vocal', color: '#4fb3ff' }],
  sources: [{ id: 's', name: 'vocal.wav', seconds: 6, bpm: 120, beatmatch: false, levels: [[0, 6, 0.3]] }],
  clips: [{ id: 'c1', trackId: 't0', sourceId: 's', startBeat: 2, offset: 0, length: 6, gain: 1 }],
};

test('the rider from the clip\'s Vocal menu writes the gain line in one undo step, in a plain browser', async () => {
  const { page, context, errors } = await openEditor(session);
  await page.goto(session.url + 'index.html');
  await loadArrangement(page, FIXTURE);
  await page.evaluate(async () => {
    const { editor } = await import('./app/arrange/model.js');
    const rate = 8000;
    const buffer = new AudioBuffer({ length: 6 * rate, sampleRate: rate, numberOfChannels: 1 });
    const data = buffer.getChannelData(0);
    const levelOf = (t) => (t < 2 ? 0.02 : t < 4 ? 0.4 : 0.08);
    for (let i = 0; i < data.length; i++) data[i] = levelOf(i / rate) * Math.sin(i * 0.3);
    editor.sources.get('s').buffer = buffer;
  });
  await untilDrawn(page);
  const box = await page.locator('#timeline').boundingBox();
  await page.mouse.click(box.x + 4 * 24, box.y + 60, { button: 'right' });
  await page.locator('#ctxMenu > .item', { hasText: 'Vocal' }).first().hover();
  await page.locator('#ctxSub > .item', { hasText: 'Rider (steady level)' }).first().hover();
  await page.locator('.ctxDeep > .item', { hasText: 'Medium (±6 dB)' }).first().click();
  await page.waitForFunction(() => document.querySelector('#toast')?.textContent.startsWith('Vocal rider: '));

  const ridden = await page.evaluate(async () => {
    const { state } = await import('./app/arrange/model.js');
    const { undoStack } = await import('./app/arrange/undo.js');
    return { points: state.clips[0].gainPts, steps: undoStack.length, toast: document.querySelector('#toast').textContent };
  });
  const dbs = ridden.points.map((p) => 20 * Math.log10(p.v));
  assert.equal(ridden.points[0].r, 0);
  assert.ok(dbs.every((d) => d <= 6 + 1e-9 && d >= -6 - 1e-9), `${dbs}`);
  assert.ok(dbs[1] > 5, 'the quiet phrase goes up');
  assert.ok(Math.min(...dbs) < -5, 'the loud phrase goes down');
  assert.equal(ridden.toast, `Vocal rider: ${ridden.points.length} gain points written (up to ±6 dB). Edit them like any gain points.`);
  assert.equal(ridden.steps, 1);

  const undone = await page.evaluate(async () => {
    const { undo } = await import('./app/arrange/undo.js');
    const { state } = await import('./app/arrange/model.js');
    undo();
    return state.clips[0].gainPts ?? null;
  });
  assert.equal(undone, null);
  assert.deepEqual(errors, []);
  await context.close();
});
