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

  test('the tempo field: Enter sets the tempo and leaves the field, so Space plays; Escape takes the typing back; an empty entry changes nothing', async () => {
    const { page, context, errors } = await openEditor(session);
    await page.goto(session.url + 'index.html');
    await loadArrangement(page, { tracks: [{ id: 't0', name: 'Track 1', color: '#4fb3ff' }], sources: [], clips: [] });
    const field = () => page.evaluate(async () => ({
      shown: document.querySelector('#bpmInput').value,
      focused: document.activeElement === document.querySelector('#bpmInput'),
      bpm: (await import('./app/arrange/model.js')).state.bpm,
      undo: (await import('./app/arrange/undo.js')).undoStack.length,
    }));
    const retype = async (keys) => {
      await page.click('#bpmInput');
      await page.keyboard.press('Control+A');
      for (const key of keys) await page.keyboard.press(key);
    };
    await retype(['1', '2', '8', 'Enter']);
    assert.deepEqual(await field(), { shown: '128', focused: false, bpm: 128, undo: 1 });
    const requests = () => page.evaluate(async () => (await import('./app/audio/playback.js')).playback.playRequest);
    const before = await requests();
    await page.keyboard.press('Space');
    assert.ok(await requests() > before, 'the next Space plays');
    await page.keyboard.press('Space');

    await retype(['9', '0', 'Escape']);
    assert.deepEqual(await field(), { shown: '128', focused: false, bpm: 128, undo: 1 }, 'Escape keeps the tempo');
    // A number field sends an empty text for an empty entry and for one it cannot read.
    for (const keys of [['Backspace', 'Enter'], ['Delete', 'Tab']]) {
      await retype(keys);
      assert.deepEqual(await field(), { shown: '128', focused: false, bpm: 128, undo: 1 }, keys.join('+'));
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a tempo change double-clicked inside a ramp lands on the ramp and glides too: no beat moves', async () => {
    const { page, context, errors } = await openEditor(session);
    await page.goto(session.url + 'index.html');
    await loadArrangement(page, {
      tracks: [{ id: 't0', name: 'Track 1', color: '#4fb3ff' }], sources: [], clips: [],
      tempos: [{ id: 'tm1', beat: 4, bpm: 100 }, { id: 'tm2', beat: 12, bpm: 140, ramp: true }],
      view: { pxPerBeat: 40, scrollX: 0 },
    });
    const times = () => page.evaluate(async () => {
      const { beatToSec } = await import('./app/arrange/tempo-map.js');
      return [6, 8, 10, 12, 16].map(beatToSec);
    });
    const before = await times();
    const ruler = await page.locator('#ruler').boundingBox();
    // The tempo row is the ruler's second row of flags.
    await page.mouse.dblclick(ruler.x + 8 * 40, ruler.y + 24);
    await page.waitForSelector('input.flag-edit');
    await page.keyboard.press('Escape');
    const added = await page.evaluate(async () => (await import('./app/arrange/model.js')).state.tempos.find((t) => t.beat === 8));
    assert.deepEqual([added?.bpm, added?.ramp], [120, true]);
    const after = await times();
    after.forEach((t, i) => assert.ok(Math.abs(t - before[i]) < 1e-9, `beat ${[6, 8, 10, 12, 16][i]}: ${t} s, was ${before[i]} s`));
    assert.deepEqual(errors, []);
    await context.close();
  });
});
