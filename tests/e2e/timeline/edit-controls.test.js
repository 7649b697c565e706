import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

const read = (page) => page.evaluate(async () => {
  const { state, editor } = await import('./app/arrange/model.js');
  return { bpm: state.bpm, tempos: state.tempos.map((t) => t.bpm), playhead: editor.playhead, tracks: state.tracks.length, focus: editor.focusTrackId };
});

describe('the editing controls of the page', () => {
  test('the tempo field sets the segment under the cursor; Add track; the transport bar\'s jumps', async () => {
    const { page, context, errors } = await openEditor(session);
    await page.goto(session.url + 'index.html');
    await loadArrangement(page, {
      tracks: [{ id: 't0', name: 'Track 1', color: '#4fb3ff' }],
      sources: [{ id: 's', name: 'song.wav', seconds: 60, bpm: 120, beatmatch: false }],
      clips: [{ id: 'c1', trackId: 't0', sourceId: 's', startBeat: 4, offset: 0, length: 2, gain: 1 }],
      tempos: [{ id: 'tm1', beat: 2, bpm: 100 }],
    });
    await page.evaluate(async () => { (await import('./app/arrange/model.js')).editor.playhead = 3; });
    await page.fill('#bpmInput', '128');
    await page.locator('#bpmInput').press('Enter');
    await page.locator('#bpmInput').blur();
    let now = await read(page);
    assert.deepEqual([now.bpm, now.tempos], [120, [128]], 'the change in force at the cursor, not the start tempo');

    await page.click('#btnAddTrack');
    now = await read(page);
    assert.equal(now.tracks, 2);
    assert.notEqual(now.focus, 't0', 'the new track is focused');

    // the 2-second clip from beat 4 under the new 128 BPM
    await page.click('#btnEnd');
    const end = (await read(page)).playhead;
    assert.ok(Math.abs(end - (4 + (2 * 128) / 60)) < 1e-9, `end of the last clip: ${end}`);
    await page.click('#btnPrevEdit');
    assert.equal((await read(page)).playhead, 4);
    await page.click('#btnHome');
    assert.equal((await read(page)).playhead, 0);
    await page.click('#btnNextEdit');
    assert.equal((await read(page)).playhead, 4);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
