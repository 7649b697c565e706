// Beat matching through the editor's own controls: the Stretch select and the Tempo menu's
// stretch modes, the copies asked for after the beat tools and the Beatmapper move clips across a
// ramp, and a stretch that fails on both roads.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageSession } from '../support/browser.js';
import { openLiveEditor, untilPlaying } from '../support/live.js';
import { pickerScript } from '../support/pickers.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

// `songs`: [{ id, seconds, stemOf }] as 120 BPM beat-matched sines made on the live context, with
// their first beat at 0.25 s; `clips` on track t1 or t2, of the first song unless they name
// another; the clip c1 is selected.
function beatMatched(page, { bpm = 120, tempos = [], songs, clips }) {
  return page.evaluate(async (fx) => {
    const ctx = m.audio();
    const { defaultFx } = await import('/app/arrange/fx-record.js');
    m.editor.sources.clear();
    for (const song of fx.songs) {
      const buffer = ctx.createBuffer(2, Math.round(song.seconds * ctx.sampleRate), ctx.sampleRate);
      for (let c = 0; c < 2; c++) {
        const data = buffer.getChannelData(c);
        for (let i = 0; i < data.length; i++) data[i] = 0.2 * Math.sin((2 * Math.PI * 440 * i) / ctx.sampleRate);
      }
      m.editor.sources.set(song.id, { id: song.id, name: `${song.id}.wav`, path: `${song.id}.wav`, buffer, duration: song.seconds,
        bpm: 120, beatmatch: true, firstBeat: 0.25, detectedBpm: 120, analyzed: true, peaks: null, stemOf: song.stemOf,
        stretches: new Map(), stretchPending: new Set() });
    }
    const track = (id) => ({ id, name: id, color: '#4fb3ff', volume: 1, pan: 0, mute: false, solo: false, fx: defaultFx() });
    Object.assign(m.state, { bpm: fx.bpm, beatsPerBar: 4, tempos: fx.tempos, markers: [], regions: [], tracks: [track('t1'), track('t2')],
      clips: fx.clips.map((c) => ({ sourceId: fx.songs[0].id, offset: 0, gain: 1, ...c })) });
    m.editor.selection.clear();
    m.editor.selection.add('c1');
    m.afterEdit();
    (await import('/app/library/stretch-queue.js')).requestAllStretches();
  }, { bpm, tempos, songs, clips });
}

// Resolves once no copy is queued or being made, as export and bounce wait.
const untilStretched = (page) => page.evaluate(async () => (await import('/app/export/render-mix.js')).untilStretched());

// Per file, the copies it needs that are not stored, and the copies stored.
const copies = (page) => page.evaluate(async () => {
  const { neededJobs } = await import('/app/library/stretch-plan.js');
  return Object.fromEntries([...m.editor.sources.values()].map((src) => [src.id, {
    missing: neededJobs(src).map((job) => job.key).filter((key) => !src.stretches.has(key)),
    stored: [...src.stretches.keys()],
  }]));
});

const bar = (page, name) => page.locator('#menubar button', { hasText: new RegExp(`^${name}$`) });

describe('the stretch mode', () => {
  test('the Stretch select and the Tempo menu set the mode, ask for the copies again, redraw the panel and restart playback', async () => {
    const { page, context, errors } = await openLiveEditor(session);
    await beatMatched(page, { bpm: 126, songs: [{ id: 's1', seconds: 20 }], clips: [{ id: 'c1', trackId: 't1', startBeat: 0, length: 20 }] });
    await untilStretched(page);
    assert.deepEqual((await copies(page)).s1, { missing: [], stored: ['1.0500'] });
    const label = page.locator('label', { has: page.locator('#stretchSelect') });
    assert.deepEqual([await label.locator('.label').textContent(), await label.getAttribute('title')], ['Stretch', 'How tempo changes are applied']);
    assert.match(await page.locator('#pRate').textContent(), /\(pitch kept\)/);

    await page.click('#btnPlay');
    await untilPlaying(page);
    const requests = () => page.evaluate(() => m.playback.playRequest);
    let before = await requests();
    await page.selectOption('#stretchSelect', 'resample');
    assert.equal(await page.evaluate(() => m.editor.stretchMode), 'resample');
    assert.deepEqual((await copies(page)).s1, { missing: [], stored: [] }, 'an unpitched clip needs no copy in vinyl mode');
    assert.match(await page.locator('#pRate').textContent(), /\(pitch shifts\)/);
    assert.ok(await requests() > before, 'playback restarts');
    await untilPlaying(page);

    before = await requests();
    await bar(page, 'Tempo').click();
    await page.locator('#ctxMenu > .item', { hasText: 'Tempo changes' }).hover();
    assert.deepEqual(await page.$$eval('#ctxSub > .item.checked .text', (els) => els.map((e) => e.textContent)), ['Vinyl (pitch follows)']);
    await page.locator('#ctxSub > .item', { hasText: 'Keep pitch' }).click();
    assert.deepEqual([await page.evaluate(() => m.editor.stretchMode), await page.inputValue('#stretchSelect')], ['pitch', 'pitch']);
    assert.match(await page.locator('#pRate').textContent(), /\(pitch kept\)/);
    assert.ok(await requests() > before, 'playback restarts');
    await untilStretched(page);
    assert.deepEqual((await copies(page)).s1, { missing: [], stored: ['1.0500'] }, 'the copy is made again');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a project saved in vinyl mode opens in it again', async () => {
    const { page, context, errors } = await openLiveEditor(session, { initScript: pickerScript() });
    await page.selectOption('#stretchSelect', 'resample');
    await page.evaluate(() => { window.nextSaveName = 'Vinyl.corvessa'; });
    await page.click('#btnSave');
    await page.waitForFunction(() => document.querySelector('#toast').textContent === 'Saved "Vinyl.corvessa"');
    await page.selectOption('#stretchSelect', 'pitch');
    await page.evaluate(() => { window.nextOpenName = 'Vinyl.corvessa'; });
    await page.click('#btnOpenProj');
    await page.waitForFunction(() => document.querySelector('#toast').textContent.startsWith('Opened "Vinyl"'));
    assert.deepEqual([await page.evaluate(() => m.editor.stretchMode), await page.inputValue('#stretchSelect')], ['resample', 'resample']);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('copies of clips that the beat tools move across a ramp', () => {
  // A glide from 120 to 132 BPM between beats 8 and 16; the clips start off the beat grid.
  const RAMP = [{ id: 'tm1', beat: 8, bpm: 120 }, { id: 'tm2', beat: 16, bpm: 132, ramp: true }];

  test('Mark downbeat and Measure ask for the copies where the clip then sits', async () => {
    const { page, context, errors } = await openLiveEditor(session);
    await beatMatched(page, { tempos: RAMP, songs: [{ id: 's1', seconds: 20 }], clips: [{ id: 'c1', trackId: 't1', startBeat: 0.3, length: 20 }] });
    await untilStretched(page);
    await page.evaluate(() => { m.editor.playhead = 2.1; });
    await page.locator('#timeline').focus();
    await page.keyboard.press('d');
    await page.waitForFunction(() => document.querySelector('#toast').textContent.startsWith('Downbeat marked'));
    await untilStretched(page);
    let now = (await copies(page)).s1;
    assert.deepEqual(now.missing, [], `stored: ${now.stored}`);
    assert.ok(now.stored.filter((key) => key.includes('@')).length >= 5, 'the ramp is played from pieces');

    await page.evaluate(() => { m.editor.playhead += 16.2; });
    await page.keyboard.press('Shift+D');
    await page.waitForFunction(() => document.querySelector('#toast').textContent.startsWith('Tempo measured'));
    await untilStretched(page);
    now = (await copies(page)).s1;
    assert.deepEqual(now.missing, [], `stored: ${now.stored}`);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('Beatmapper Apply asks for the stems\' copies once their clips are lined up', async () => {
    const { page, context, errors } = await openLiveEditor(session);
    const stems = '/music/Song (4 stems)';
    await beatMatched(page, {
      tempos: RAMP,
      songs: [{ id: 'drums', seconds: 20, stemOf: stems }, { id: 'bass', seconds: 20, stemOf: stems }],
      clips: [{ id: 'c1', trackId: 't1', sourceId: 'drums', startBeat: 0.5, length: 20 }, { id: 'c2', trackId: 't2', sourceId: 'bass', startBeat: 0.5, length: 20 }],
    });
    await untilStretched(page);
    await page.evaluate(async () => (await import('/app/commands.js')).commands.beatmapper(m.editor.sources.get('drums')));
    for (let step = 1; step < 4; step++) await page.click('#bmNext');
    assert.equal(await page.locator('#bmNext').textContent(), 'Apply beat map');
    await page.click('#bmNext');
    await page.waitForFunction(() => document.querySelector('#toast').textContent.startsWith('Beat map applied'));
    const starts = await page.evaluate(() => m.state.clips.map((c) => c.startBeat));
    assert.ok(starts.every((start) => start !== 0.5), `the clips were lined up: ${starts}`);
    await untilStretched(page);
    const now = await copies(page);
    assert.deepEqual([now.drums.missing, now.bass.missing], [[], []], JSON.stringify(now));
    assert.ok(now.bass.stored.some((key) => key.includes('@')), 'the stem plays its ramp from pieces');
    assert.deepEqual(errors, []);
    await context.close();
  });
});

// Every job the worker is given fails, and so does the module on the page's main thread.
const FAILING_WORKER = 'self.onmessage = ({ data }) => self.postMessage({ id: data.id, error: "out of memory" });';

describe('a failed stretch', () => {
  test('a job the worker gave up that fails here too ends with a message; the clip plays resampled and export can go on', { timeout: 120000 }, async () => {
    const { page, context, errors } = await openLiveEditor(session, {
      beforeLoad: (p) => p.route('**/stretch-worker.js', (route) => route.fulfill({ contentType: 'text/javascript', body: FAILING_WORKER })),
    });
    await page.evaluate(async () => {
      (await import('/dsp.js')).DSP.wsolaStretch = () => { throw new Error('out of memory'); };
    });
    await beatMatched(page, { bpm: 126, songs: [{ id: 's1', seconds: 4 }], clips: [{ id: 'c1', trackId: 't1', startBeat: 0, length: 4 }] });
    await untilStretched(page);
    assert.equal(await page.locator('#toast').textContent(), 'Could not beat-match "s1": it plays with its pitch following the tempo');
    assert.deepEqual((await copies(page)).s1, { missing: ['1.0500'], stored: [] });
    assert.equal(await page.evaluate(() => m.editor.sources.get('s1').stretchPending.size), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
