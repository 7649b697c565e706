// Voice results read back from the host: results of the same file name from different folders
// (two vocals named alike from two separations) become sources of their own, each keeping the
// path a project reopens it from; reading the same file again gives the same source.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { untilStarted } from '../support/arrangement.js';
import { voiceShell } from '../support/voice-shell.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

test('two results named alike are two sources with their own saved paths; the same file again is the same source', async () => {
  const { page, errors } = await openEditor(session, { initScript: voiceShell });
  await page.goto(session.url + 'index.html');
  await untilStarted(page);
  const seen = await page.evaluate(async () => {
    const { editor } = await import('./app/arrange/model.js');
    const { resultSource } = await import('./app/voice/results.js');
    const vocal = { id: 'v', bpm: 120, beatmatch: false, firstBeat: 0 };
    const first = await resultSource('/m/A (4 stems)/vocals - Alto.wav', 'Voice', vocal, null);
    const second = await resultSource('/m/B (4 stems)/vocals - Alto.wav', 'Voice', vocal, null);
    const again = await resultSource('/m/A (4 stems)/vocals - Alto.wav', 'Voice', vocal, null);
    return { ids: [first.id, second.id], same: again === first,
      paths: [first.id, second.id].map((id) => editor.sources.get(id).serverPath) };
  });
  assert.deepEqual(seen.ids, ['Voice/vocals - Alto.wav', 'Voice 2/vocals - Alto.wav']);
  assert.deepEqual(seen.paths, ['/m/A (4 stems)/vocals - Alto.wav', '/m/B (4 stems)/vocals - Alto.wav']);
  assert.equal(seen.same, true);
  assert.deepEqual(errors, []);
});
