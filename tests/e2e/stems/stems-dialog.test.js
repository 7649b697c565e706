// The stems dialog in the browser: a fake page API stands in for the host, a routed helper
// server for the browser road.
import { after, before, describe, test } from 'node:test';
import { fakeHostDecoding } from '../support/host-decoding.js';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement, untilDrawn } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

// Two clips of the song (one grouped) on the first track, one of another song beside them.
const FIXTURE = {
  tracks: [{ id: 't0', name: 'Song', color: '#4fb3ff', fx: { eq: { low: 3 } } }, { id: 't1', name: 'Other', color: '#ff8a4f' }],
  sources: [
    { id: 's', name: 'My Song.wav', seconds: 20, bpm: 128, detectedBpm: 127.5, firstBeat: 0.25, detectedFirstBeat: 0.2, markA: 1.5, beatmatch: true },
    { id: 'o', name: 'other.wav', seconds: 20, bpm: 100, beatmatch: true },
  ],
  clips: [
    { id: 'c1', trackId: 't0', sourceId: 's', startBeat: 0, offset: 0, length: 4, gain: 0.5, group: 'g1', fadeIn: 0.5, pitch: 2 },
    { id: 'c2', trackId: 't0', sourceId: 's', startBeat: 16, offset: 4, length: 4, gain: 1, reverse: true },
    { id: 'c3', trackId: 't1', sourceId: 'o', startBeat: 0, offset: 0, length: 4, gain: 1, group: 'g1' },
  ],
  selected: ['c1', 'c2', 'c3'],
};

// The fake host: answers kept in window.host, each call recorded with the time it came.
// `answers[command]` is a function of the arguments; a pending answer is a promise the test
// settles through window.host.release(name, value).
function fakeHost() {
  const calls = [];
  const pending = new Map();
  const digests = { count: 0 };
  const digest = crypto.subtle.digest.bind(crypto.subtle);
  crypto.subtle.digest = (...args) => { digests.count++; return digest(...args); };
  window.host = {
    calls, digests, answers: {},
    hold: (name) => new Promise((resolve) => pending.set(name, resolve)),
    release: (name, value) => { pending.get(name)(value); pending.delete(name); },
  };
  window.__SHELL__ = Object.freeze({
    core: {
      invoke: async (command, payload, options) => {
        const decoded = await window.__fakeHostDecoding(command, payload, options);
        if (decoded !== undefined) return decoded;
        calls.push({ command, payload: payload instanceof Uint8Array ? payload.length : payload, options, at: performance.now() });
        const answer = window.host.answers[command];
        if (!answer) throw `no answer for ${command}`;
        return answer(payload, options);
      },
    },
  });
}

// With `clock`, the page's timers run on Playwright's clock: flowing as usual until a test pauses
// it and runs it on by hand.
async function editorWith({ desktop = true, setup, clock = false } = {}) {
  const editor = await openEditor(session, { initScript: desktop ? [fakeHostDecoding, fakeHost] : undefined });
  if (clock) await editor.context.clock.install();
  await editor.page.goto(session.url + 'index.html');
  await loadArrangement(editor.page, FIXTURE);
  // The song's decoded audio (one second of stereo noise) and a small WAV for each stem.
  await editor.page.evaluate(async () => {
    const { editor: ed } = await import('./app/arrange/model.js');
    const buffer = new AudioBuffer({ length: 44100, numberOfChannels: 2, sampleRate: 44100 });
    for (let c = 0; c < 2; c++) buffer.getChannelData(c).forEach((_, i, a) => { a[i] = Math.sin(i * (c + 1) * 0.01) * 0.3; });
    ed.sources.get('s').buffer = buffer;
    const { encodeWav } = await import('./app/formats/wav.js');
    window.stemWav = async () => new Uint8Array(await encodeWav([new Float32Array(4410)], 44100, 16, Math.random).arrayBuffer()).buffer;
  });
  if (setup) await editor.page.evaluate(setup);
  await untilDrawn(editor.page);
  return editor;
}

const text = (page, selector) => page.locator(selector).textContent();
const callsOf = (page, command) => page.evaluate((c) => window.host.calls.filter((x) => x.command === c), command);

// Opens the dialog from the clip's context menu.
async function openFromMenu(page) {
  const box = await page.locator('#timeline').boundingBox();
  const at = await page.evaluate(async () => {
    const { beatToX, rowY } = await import('./app/ui/geometry.js');
    return { x: beatToX(0) + 20, y: rowY(0) + 60 };
  });
  await page.mouse.click(box.x + at.x, box.y + at.y, { button: 'right' });
  await page.locator('#ctxMenu > .item', { has: page.locator('.text', { hasText: /^AI$/ }) }).hover();
  await page.locator('#ctxSub > .item', { hasText: 'Separate stems (vocals, drums…)…' }).click();
  await page.locator('#stemsDlg').waitFor({ state: 'visible' });
}

const READY = "window.host.answers.stems_status = () => ({ available: true, ok: true, device: 'cuda', gpu: 'RTX 9' })";
const DONE_JOB = (extra) => ({
  id: 'j1', name: 'My Song', mode: '4fast', label: '4 stems fast', state: 'done', progress: 1, stems: ['vocals', 'drums'],
  folder: '/m/Corvessa Stems/My Song (4 stems fast)', files: { vocals: '/m/Corvessa Stems/My Song (4 stems fast)/vocals.wav', drums: '/m/Corvessa Stems/My Song (4 stems fast)/drums.wav' },
  cached: false, ext: 'wav', ...extra,
});

describe('stems dialog', () => {
  test('separating: texts, 700 ms sequential polls with null progress as 2 % and "0%", stems placed in one undo step', async () => {
    const { page, context, errors } = await editorWith({
      setup: new Function(`${READY};
        window.host.answers.stems_lookup = () => null;
        window.host.answers.stems_separate = () => ({ id: 'j1', state: 'queued', progress: null, stems: [], ext: 'wav' });
        let polls = 0;
        window.host.answers.stems_job = () => {
          polls++;
          if (polls === 1) return { id: 'j1', state: 'running', progress: null, device: 'cpu', stems: [] };
          if (polls === 2) return window.host.hold('job');
          return ${JSON.stringify(DONE_JOB())};
        };
        window.host.answers.stems_file = () => window.stemWav();`),
      clock: true,
    });
    await openFromMenu(page);
    assert.equal(await text(page, '#stName'), 'My Song');
    await page.waitForFunction(() => document.querySelector('#stInfo').textContent === 'Uses your RTX 9 — usually under a minute per song.');
    await page.waitForFunction(() => !document.querySelector('#stGo').disabled);
    assert.equal(await text(page, '#stGo'), 'Separate');
    assert.equal(await page.locator('#stNew').isVisible(), false);

    await page.click('#stGo');
    await page.waitForFunction(() => document.querySelector('#stProgress').textContent.startsWith('Separating 4 stems on CPU… 0% ('));
    assert.equal(await page.locator('#stBar').evaluate((el) => el.style.width), '2%');
    assert.match(await text(page, '#status'), /Separating 4 stems on CPU… 0% \(\ds\)/);
    assert.equal(await page.locator('#stGo').isDisabled(), true);
    await page.waitForFunction(() => window.host.calls.filter((c) => c.command === 'stems_job').length === 2);
    // The held poll is not asked again while it is unanswered, however long that takes.
    await page.clock.pauseAt(await page.evaluate(() => Date.now()));
    await page.clock.runFor(10 * 700);
    assert.equal((await callsOf(page, 'stems_job')).length, 2);
    await page.clock.resume();
    await page.evaluate(() => window.host.release('job', { id: 'j1', state: 'running', progress: 0.5, stems: [] }));
    await page.locator('#stemsDlg').waitFor({ state: 'hidden' });

    const separate = (await callsOf(page, 'stems_separate'))[0];
    assert.deepEqual(separate.options, { headers: { mode: '4fast', name: 'My%20Song', format: 'wav', fresh: '0' } });
    assert.equal(separate.payload, 44 + 44100 * 2 * 4);
    const polls = await callsOf(page, 'stems_job');
    assert.equal(polls.length, 3);
    assert.ok(polls[0].at - separate.at >= 690, 'the first poll waits 700 ms');
    assert.equal(await text(page, '#toast'), 'Separated into 2 stems — saved in your Music folder');
    assert.equal(await text(page, '#status'), '');

    const placed = await page.evaluate(async () => {
      const { state, editor } = await import('./app/arrange/model.js');
      return {
        tracks: state.tracks.map((t) => ({ name: t.name, color: t.color, mute: !!t.mute, fx: t.fx })),
        clips: state.clips.filter((c) => ['Vocals', 'Drums'].includes(state.tracks.find((t) => t.id === c.trackId).name))
          .map(({ id, trackId, ...rest }) => ({ ...rest, selected: editor.selection.has(id) })),
        sources: ['vocals', 'drums'].map((stem) => {
          const src = editor.sources.get(`Stems/My Song (4 stems)/${stem}.wav`);
          return src && { name: src.name, serverPath: src.serverPath, bpm: src.bpm, detectedBpm: src.detectedBpm, firstBeat: src.firstBeat, markA: src.markA, analyzed: src.analyzed, decoded: !!src.buffer, inLibrary: editor.libOrder.includes(src.id) };
        }),
      };
    });
    assert.deepEqual(placed.tracks.map((t) => [t.name, t.color, t.mute]), [['Song', '#4fb3ff', true], ['Vocals', '#ff5f8a', false], ['Drums', '#ff8a4f', false], ['Other', '#ff8a4f', false]]);
    assert.deepEqual(placed.tracks[1].fx.eq, { low: 3 });
    assert.equal(placed.clips.length, 4);
    for (const clip of placed.clips) {
      assert.equal(clip.group, undefined);
      assert.equal(clip.selected, true);
    }
    assert.deepEqual(placed.clips.filter((c) => c.sourceId.endsWith('vocals.wav')).map((c) => [c.startBeat, c.offset, c.gain, c.fadeIn ?? null, c.pitch ?? 0, !!c.reverse]),
      [[0, 0, 0.5, 0.5, 2, false], [16, 4, 1, null, 0, true]]);
    assert.deepEqual(placed.sources[0], { name: 'My Song - vocals.wav', serverPath: '/m/Corvessa Stems/My Song (4 stems fast)/vocals.wav', bpm: 128, detectedBpm: 127.5, firstBeat: 0.25, markA: 1.5, analyzed: true, decoded: true, inLibrary: true });

    // The whole placement is one undo step.
    await page.evaluate(async () => (await import('./app/arrange/undo.js')).undo());
    const after = await page.evaluate(async () => {
      const { state } = await import('./app/arrange/model.js');
      return { tracks: state.tracks.map((t) => [t.name, !!t.mute]), clips: state.clips.length };
    });
    assert.deepEqual(after, { tracks: [['Song', false], ['Other', false]], clips: 3 });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('one encoding per opening; a WAV answer that comes after the switch to MP3 is dropped', async () => {
    const { page, context, errors } = await editorWith({
      setup: new Function(`${READY};
        window.host.answers.stems_lookup = (args) => args.format === 'wav' ? window.host.hold('wav') : null;`),
    });
    await openFromMenu(page);
    await page.waitForFunction(() => window.host.calls.some((c) => c.command === 'stems_lookup'));
    await page.selectOption('#stFormat', 'mp3');
    await page.waitForFunction(() => window.host.calls.filter((c) => c.command === 'stems_lookup').length === 2);
    await page.evaluate((job) => window.host.release('wav', job), DONE_JOB({ cached: true }));
    await page.waitForFunction(() => !document.querySelector('#stGo').disabled);
    assert.equal(await page.locator('#stExisting').isVisible(), false);
    assert.equal(await text(page, '#stGo'), 'Separate');
    await page.selectOption('#stMode', '2');
    await page.selectOption('#stMode', '6');
    await page.waitForFunction(() => window.host.calls.filter((c) => c.command === 'stems_lookup').length === 4);
    const lookups = await callsOf(page, 'stems_lookup');
    assert.deepEqual(lookups.map((c) => [c.payload.mode, c.payload.format]), [['4fast', 'wav'], ['4fast', 'mp3'], ['2', 'mp3'], ['6', 'mp3']]);
    assert.equal(new Set(lookups.map((c) => c.payload.digest)).size, 1);
    assert.match(lookups[0].payload.digest, /^[0-9a-f]{40}$/);
    assert.equal(await page.evaluate(() => window.host.digests.count), 1);
    assert.equal(await page.evaluate(() => localStorage.getItem('corvessa:stemFormat')), null, 'stored only when a separation starts');

    await page.click('#stCancel');
    await openFromMenu(page);
    await page.waitForFunction(() => window.host.calls.filter((c) => c.command === 'stems_lookup').length === 5);
    assert.equal(await page.evaluate(() => window.host.digests.count), 2, 'a new opening encodes anew');
    assert.equal(await page.locator('#stMode').inputValue(), '6', 'the mode stays between openings');
    assert.equal(await page.locator('#stFormat').inputValue(), 'wav', 'the format comes from storage');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('an earlier result is offered and reused without polling; "Create new stems" separates afresh', async () => {
    const created = new Date(2026, 2, 4, 9, 5).getTime();
    const { page, context, errors } = await editorWith({
      setup: new Function(`${READY};
        window.host.answers.stems_lookup = () => (${JSON.stringify(DONE_JOB({ cached: true, created }))});
        window.host.answers.stems_file = () => window.stemWav();
        window.host.answers.stems_separate = () => (${JSON.stringify(DONE_JOB({ id: 'j2', folder: '/m/Corvessa Stems/My Song (4 stems fast, mp3) 2', files: undefined, ext: 'mp3' }))});`),
    });
    await page.evaluate(() => localStorage.setItem('corvessa:stemFormat', 'mp3'));
    await openFromMenu(page);
    await page.locator('#stExisting').waitFor({ state: 'visible' });
    const date = await page.evaluate((ms) => new Date(ms).toLocaleDateString(), created);
    assert.equal(await text(page, '#stExisting'), `These stems were already made on ${date} at 9:05: vocals, drums.Use them straight away, or separate the song again into a new folder./m/Corvessa Stems/My Song (4 stems fast)`);
    assert.equal(await text(page, '#stExisting b'), 'These stems were already made');
    assert.equal(await text(page, '#stGo'), 'Use existing stems');
    assert.equal(await page.locator('#stNew').isVisible(), true);
    assert.equal(await page.locator('#stFormat').inputValue(), 'mp3');

    await page.click('#stGo');
    await page.locator('#stemsDlg').waitFor({ state: 'hidden' });
    assert.equal((await callsOf(page, 'stems_separate')).length, 0);
    assert.equal((await callsOf(page, 'stems_job')).length, 0);
    assert.equal(await text(page, '#stProgress'), 'Done (reused earlier result). Stems saved in /m/Corvessa Stems/My Song (4 stems fast)');
    assert.equal(await text(page, '#toast'), 'Separated into 2 stems (reused earlier result) — saved in your Music folder');

    await openFromMenu(page);
    await page.locator('#stNew').waitFor({ state: 'visible' });
    await page.click('#stNew');
    await page.locator('#stemsDlg').waitFor({ state: 'hidden' });
    const [separate] = await callsOf(page, 'stems_separate');
    assert.equal(separate.options.headers.fresh, '1');
    assert.equal(separate.options.headers.format, 'mp3');
    // A job without "files" names its stems by the folder and the job's own format.
    const mp3 = await page.evaluate(async () => {
      const src = (await import('./app/arrange/model.js')).editor.sources.get('Stems/My Song (4 stems, mp3)/vocals.mp3');
      return { serverPath: src.serverPath, name: src.name, type: src.file.type };
    });
    assert.deepEqual(mp3, { serverPath: '/m/Corvessa Stems/My Song (4 stems fast, mp3) 2/vocals.mp3', name: 'My Song - vocals.mp3', type: 'audio/mpeg' });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('new stems of a song separated before become new sources; the earlier clips keep their audio', async () => {
    const second = '/m/Corvessa Stems/My Song (4 stems fast) 2';
    const { page, context, errors } = await editorWith({
      setup: new Function(`${READY};
        let separations = 0;
        window.host.answers.stems_lookup = () => (separations ? ${JSON.stringify(DONE_JOB({ cached: true }))} : null);
        window.host.answers.stems_separate = () => (++separations === 1 ? ${JSON.stringify(DONE_JOB())}
          : ${JSON.stringify(DONE_JOB({ id: 'j2', folder: second, files: { vocals: `${second}/vocals.wav`, drums: `${second}/drums.wav` } }))});
        // Each job's stems hold their own constant sample: 0.25 for j1, 0.5 for j2.
        window.host.answers.stems_file = async ({ id }) => {
          const { encodeWav } = await import('./app/formats/wav.js');
          const level = id === 'j1' ? 0.25 : 0.5;
          return new Uint8Array(await encodeWav([new Float32Array(4410).fill(level)], 44100, 32).arrayBuffer()).buffer;
        };`),
    });
    // What the stem tracks' clips play: the source, its host file and its first sample.
    const heard = () => page.evaluate(async () => {
      const { state, editor } = await import('./app/arrange/model.js');
      return state.clips.filter((c) => state.tracks.find((t) => t.id === c.trackId).name === 'Vocals').map((c) => {
        const src = editor.sources.get(c.sourceId);
        return [c.sourceId, src.serverPath, src.buffer.getChannelData(0)[100]];
      });
    });
    await openFromMenu(page);
    await page.waitForFunction(() => !document.querySelector('#stGo').disabled);
    await page.click('#stGo');
    await page.locator('#stemsDlg').waitFor({ state: 'hidden' });
    const first = ['Stems/My Song (4 stems)/vocals.wav', '/m/Corvessa Stems/My Song (4 stems fast)/vocals.wav', 0.25];
    assert.deepEqual(await heard(), [first, first]);

    await openFromMenu(page);
    await page.locator('#stNew').waitFor({ state: 'visible' });
    await page.click('#stNew');
    await page.locator('#stemsDlg').waitFor({ state: 'hidden' });
    const fresh = ['Stems/My Song (4 stems) 2/vocals.wav', `${second}/vocals.wav`, 0.5];
    // The first placement left its stem clips selected: only the dialog's clip is copied again.
    assert.deepEqual((await heard()).sort(), [first, first, fresh].sort());

    // Undo takes back the new placement only; the earlier stems still play their own audio.
    await page.evaluate(async () => (await import('./app/arrange/undo.js')).undo());
    assert.deepEqual(await heard(), [first, first]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a failed separation stays in the dialog; the add-on offer installs and checks again', async () => {
    const { page, context, errors } = await editorWith({
      setup: () => {
        let checks = 0;
        window.host.answers.stems_status = () => (++checks === 1
          ? { available: false, installable: 'stems', reason: 'Stem separation is an add-on that isn\'t installed yet.' }
          : { available: true, ok: true, device: 'cpu' });
        window.host.answers.addons_install = () => null;
        window.host.answers.stems_lookup = () => null;
        window.host.answers.stems_separate = () => ({ id: 'j3', state: 'error', error: 'Demucs crashed', stems: [] });
      },
    });
    await openFromMenu(page);
    await page.locator('#stInfo button', { hasText: 'Install' }).waitFor();
    assert.equal(await page.locator('#stInfo').evaluate((el) => el.firstChild.textContent), 'Stem separation is an add-on that isn\'t installed yet.');
    assert.equal(await page.locator('#stGo').isDisabled(), true);
    await page.click('#stInfo button.primary');
    await page.waitForFunction(() => document.querySelector('#toast').textContent.startsWith('The installer opened in its own window.'));
    assert.deepEqual((await callsOf(page, 'addons_install'))[0].payload, { kind: 'stems' });
    await page.locator('#stInfo button', { hasText: 'Check again' }).click();
    await page.waitForFunction(() => document.querySelector('#stInfo').textContent === 'Runs on the CPU — can take a few minutes per song.');
    await page.waitForFunction(() => !document.querySelector('#stGo').disabled);
    await page.click('#stGo');
    await page.waitForFunction(() => document.querySelector('#stProgress').textContent === 'Separation failed: Demucs crashed');
    assert.equal(await page.locator('#stemsDlg').isVisible(), true);
    assert.equal(await page.locator('#stGo').isDisabled(), false);
    assert.equal(await page.evaluate(async () => (await import('./app/arrange/model.js')).state.tracks.length), 2);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('removing the add-ons from the Help menu: confirmation, the freed size, nothing installed, a failure', async () => {
    const { page, context, errors } = await editorWith();
    const dialogs = [];
    let accept = false;
    page.on('dialog', (dialog) => { dialogs.push(dialog.message()); accept ? dialog.accept() : dialog.dismiss(); });
    // The toast the removal ends with (none when the question is declined).
    const removeWith = async (answer) => {
      await page.evaluate((a) => {
        document.querySelector('#toast').textContent = '';
        window.host.answers.addons_remove = () => { if (a === 'busy') throw 'An AI tool is still working. Try again when it has finished.'; return a; };
      }, answer);
      await page.locator('#menubar button', { hasText: 'Help' }).click();
      await page.locator('#ctxMenu > .item', { hasText: 'Remove AI add-ons…' }).click();
      if (accept) await page.waitForFunction(() => !['', 'Removing the AI add-ons…'].includes(document.querySelector('#toast').textContent));
      return text(page, '#toast');
    };
    await removeWith(0);
    assert.equal((await callsOf(page, 'addons_remove')).length, 0, 'declined: nothing removed');
    assert.match(dialogs[0], /^Remove the AI add-ons \(stem separation and voice tools\)\?\n\nThis frees the space they use, usually 5–10 GB\./);
    accept = true;
    assert.equal(await removeWith(0), "The AI add-ons weren't installed, so there was nothing to remove");
    assert.equal(await removeWith(6 * 1073741824 + 107374183), 'AI add-ons removed: 6.1 GB freed');
    assert.equal(await removeWith('busy'), 'An AI tool is still working. Try again when it has finished.');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('browser road: the helper server\'s requests, no install offer, and a missing helper', async () => {
    const { page, context } = await editorWith({ desktop: false });
    const requests = [];
    let helper = true;
    await context.route('**/api/**', (route) => {
      requests.push(route.request().url().replace(session.url, ''));
      if (!helper) return route.abort();
      const path = new URL(route.request().url()).pathname;
      if (path.endsWith('/status')) return route.fulfill({ json: { available: false, installable: 'stems', reason: 'Not here.' } });
      return route.fulfill({ status: 404, body: '' });
    });
    await openFromMenu(page);
    await page.waitForFunction(() => document.querySelector('#stInfo').textContent === 'Not here.');
    assert.equal(await page.locator('#stInfo button').count(), 0);
    assert.deepEqual(requests, ['api/stems/status']);
    const lookup = await page.evaluate(async () => (await import('./app/stems/stems-api.js')).stemsApi.lookup('d1', '4', 'A & B', 'mp3'));
    assert.equal(lookup, null);
    assert.equal(requests[1], 'api/stems/lookup?digest=d1&mode=4&format=mp3&name=A%20%26%20B');
    await page.click('#stCancel');
    helper = false;
    await openFromMenu(page);
    await page.waitForFunction(() => document.querySelector('#stInfo').textContent === 'Stem separation needs the app started from the "Sonavell" shortcut (not opened as a file).');
    assert.equal(await page.locator('#stGo').isDisabled(), true);
    await context.close();
  });
});
