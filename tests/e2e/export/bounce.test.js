// Bounce in the editor: the offline render measured against the sum of its clips through their
// tracks, the Bounce track and its clip, the report, and undo after replacing the originals.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { untilStarted } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

const STEMS = '/home/u/Music/Corvessa Stems/Bounces/';
const SAVED = STEMS + 'Set - bounce 1 bars.wav';

// t1 at half volume holds 2 s of 0.25 from beat 0; t2 holds 1 s of 0.5 from beat 2 (120 BPM).
async function loadSet(page) {
  // The helper server's answer: the asked name in the bounces folder.
  await page.route('**/api/media?*', (route) =>
    route.fulfill({ json: { path: STEMS + new URL(route.request().url()).searchParams.get('name') + '.wav' } }));
  await page.goto(session.url + 'index.html');
  await untilStarted(page);
  await page.evaluate(async () => {
    const { state, editor } = await import('/app/arrange/model.js');
    const { audio } = await import('/app/audio/playback.js');
    const { defaultFx } = await import('/app/arrange/fx-record.js');
    const ctx = audio();
    const dc = (id, seconds, level) => {
      const buffer = ctx.createBuffer(2, Math.round(seconds * ctx.sampleRate), ctx.sampleRate);
      for (let c = 0; c < 2; c++) buffer.getChannelData(c).fill(level);
      editor.sources.set(id, { id, name: id, path: id, buffer, duration: seconds, bpm: null, beatmatch: false, firstBeat: 0,
        analyzed: true, peaks: null, stretches: new Map(), stretchPending: new Set() });
    };
    dc('s1', 2, 0.25);
    dc('s2', 1, 0.5);
    const track = (id, volume) => ({ id, name: id, color: '#4fb3ff', volume, pan: 0, mute: false, solo: false, fx: defaultFx() });
    Object.assign(state, { bpm: 120, beatsPerBar: 4, tempos: [], markers: [], tracks: [track('t1', 0.5), track('t2', 1), track('t3', 1)],
      clips: [
        { id: 'c1', trackId: 't1', sourceId: 's1', startBeat: 0, offset: 0, length: 2, gain: 1 },
        { id: 'c2', trackId: 't2', sourceId: 's2', startBeat: 2, offset: 0, length: 1, gain: 1 },
      ] });
    state.master.volume = 0.1; // never heard in a bounce
    editor.projectName = 'Set';
    editor.selection.clear();
    editor.selection.add('c1').add('c2');
  });
}

const runBounce = (page, replace) => page.evaluate(async (r) => {
  const { bounce } = await import('/app/export/bounce.js');
  const { state, editor } = await import('/app/arrange/model.js');
  await bounce(r);
  const clip = state.clips.at(-1);
  const src = editor.sources.get(clip.sourceId);
  const left = src.buffer.getChannelData(0);
  const rate = src.buffer.sampleRate;
  return {
    clip, rate, frames: src.buffer.length, name: src.name, path: src.path, serverPath: src.serverPath,
    at: [0.5, 1.5].map((t) => left[Math.round(t * rate)]),
    tracks: state.tracks.map((t) => t.name), clipIds: state.clips.map((c) => c.id),
    toast: document.querySelector('#toast').textContent, status: document.querySelector('#status').textContent,
  };
}, replace);

describe('bounce', () => {
  test('renders exactly the range through the track chains, no master, into a new Bounce track', async () => {
    const { page } = await openEditor(session);
    await loadSet(page);
    const r = await runBounce(page, false);
    assert.equal(r.frames, 2 * r.rate, 'exactly the range, no tail');
    assert.ok(Math.abs(r.at[0] - 0.125) < 1e-4, `first second: ${r.at[0]}`);
    assert.ok(Math.abs(r.at[1] - 0.625) < 1e-4, `second second: ${r.at[1]}`);
    assert.deepEqual(r.tracks, ['t1', 't2', 'Bounce', 't3']);
    assert.deepEqual([r.clip.startBeat, r.clip.offset, r.clip.length, r.clip.gain], [0, 0, 2, 1]);
    assert.deepEqual([r.name, r.path, r.serverPath], ['Set - bounce 1 bars.wav', 'Bounces/Set - bounce 1 bars.wav', SAVED]);
    assert.equal(r.toast, 'Bounced 2 clips into one — saved in your Music folder. The originals are still there: mute or delete them.');
    assert.equal(r.status, '');
  });

  test('replacing removes the originals, and one undo brings them back without the Bounce track', async () => {
    const { page } = await openEditor(session);
    await loadSet(page);
    const r = await runBounce(page, true);
    assert.deepEqual(r.clipIds, [r.clip.id]);
    assert.equal(r.toast, 'Bounced 2 clips into one — saved in your Music folder');
    const back = await page.evaluate(async () => {
      const { state } = await import('/app/arrange/model.js');
      const { undo } = await import('/app/arrange/undo.js');
      undo();
      return { clips: state.clips.map((c) => c.id), tracks: state.tracks.map((t) => t.name) };
    });
    assert.deepEqual(back, { clips: ['c1', 'c2'], tracks: ['t1', 't2', 't3'] });
  });

  test('without a selection the loop region is bounced, clips cut at its edges', async () => {
    const { page } = await openEditor(session);
    await loadSet(page);
    await page.evaluate(async () => {
      const { editor } = await import('/app/arrange/model.js');
      editor.selection.clear();
      Object.assign(editor.loop, { on: true, start: 1.5, end: 4.5 });
    });
    const r = await runBounce(page, false);
    assert.equal(r.frames, 1.5 * r.rate, 'beats 1.5 to 4.5 are 1.5 s, though c1 ends at beat 4');
    assert.deepEqual([r.clip.startBeat, r.name], [1.5, 'Set - bounce 0.8 bars.wav']);
    assert.ok(Math.abs(r.at[0] - 0.625) < 1e-4, `half a second in, both clips: ${r.at[0]}`);
  });

  test('a save that fails keeps the bounce in memory and says it will be lost', async () => {
    const { page } = await openEditor(session);
    await loadSet(page);
    await page.route('**/api/media?*', (route) => route.fulfill({ status: 500, body: 'no' }));
    const r = await runBounce(page, true);
    assert.deepEqual([r.name, r.serverPath], ['Set - bounce 1 bars.wav', null]);
    assert.equal(r.toast,
      "Bounced 2 clips into one. Couldn't save the file to disk: could not save — it will be lost when Sonavell closes");
  });
});
