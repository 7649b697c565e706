// What a damaged or hostile project file can do to the sound: mutated copies of a saved project
// are opened through the page's loader, every song gets loud audio, and the first bars are
// rendered as export renders them. Every sample must be a finite number, and within the
// limiter's ceiling whenever the loaded project has the limiter on.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { untilStarted } from '../support/arrangement.js';
import { mutatedProjects } from '../../page/support/project-mutations.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session?.close());

const CEILING = 0.98;

test('sixty mutated projects render only finite samples, within the ceiling while the limiter is on', { timeout: 240000 }, async () => {
  const { page, errors } = await openEditor(session);
  await page.goto(session.url + 'index.html');
  await untilStarted(page);
  const results = await page.evaluate(async (texts) => {
    const { editor, state } = await import('./app/arrange/model.js');
    const { loadProject } = await import('./app/project/load.js');
    const { renderMix } = await import('./app/export/render-mix.js');
    const rate = 8000;
    // The locate dialog is answered as a user who opens without the songs.
    const skip = setInterval(() => { if (!document.querySelector('#locateDlg').hidden) document.querySelector('#locSkip').click(); }, 5);
    const out = [];
    for (const text of texts) {
      try {
        await loadProject(JSON.parse(text), 'Fuzzed', null);
      } catch (error) {
        out.push({ refused: error.message });
        continue;
      }
      for (const src of editor.sources.values()) {
        const buffer = new AudioBuffer({ numberOfChannels: 2, length: rate * 4, sampleRate: rate });
        for (let c = 0; c < 2; c++) buffer.getChannelData(c).forEach((_, i, d) => (d[i] = 0.9 * Math.sin((2 * Math.PI * 220 * i) / rate)));
        Object.assign(src, { buffer, duration: 4, missing: false });
      }
      const mix = await renderMix(rate, 0, 8);
      let peak = 0;
      let finite = true;
      for (let c = 0; c < mix.numberOfChannels; c++) {
        for (const v of mix.getChannelData(c)) {
          if (!Number.isFinite(v)) finite = false;
          else peak = Math.max(peak, Math.abs(v));
        }
      }
      out.push({ finite, peak, limiter: !!state.master.limiter, frames: mix.length });
    }
    clearInterval(skip);
    return out;
  }, mutatedProjects(97, 60));
  const rendered = results.filter((r) => !r.refused);
  assert.ok(rendered.length > 50, `most open and render: ${JSON.stringify(results.filter((r) => r.refused))}`);
  for (const [i, r] of results.entries()) {
    if (r.refused) {
      assert.equal(r.refused, 'That file is not a Sonavell project', `mutation ${i}`);
      continue;
    }
    assert.ok(r.finite, `mutation ${i}: every sample is a number`);
    if (r.limiter) assert.ok(r.peak <= CEILING + 1e-6, `mutation ${i}: peak ${r.peak} with the limiter on`);
  }
  assert.ok(rendered.some((r) => r.peak > 0.5), 'the songs are heard');
  assert.deepEqual(errors, []);
});
