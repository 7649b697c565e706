import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement } from '../support/arrangement.js';
import { voiceShell } from '../support/voice-shell.js';
import { fakeHostDecoding } from '../support/host-decoding.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

// A vocal stem in E minor on a voice-over track (two clips of it and a song clip selected), and a
// backing song in A minor on a music track.
const FIXTURE = {
  tracks: [
    { id: 't0', name: 'Vocal', color: '#ff5f8a', voice: true, volume: 1, pan: 0, mute: false, fx: { reverb: 0.3, eq: { low: 2 } } },
    { id: 't1', name: 'Music', color: '#4fb3ff', volume: 1, pan: 0, mute: false, fx: { reverb: 0 } },
  ],
  sources: [
    { id: 's', name: 'Song - Vocals.wav', path: 'Song - Vocals.wav', seconds: 4, bpm: 120, beatmatch: false, key: { pc: 4, mode: 'minor' }, markA: 1.5 },
    { id: 'm', name: 'Backing.mp3', path: 'Backing.mp3', seconds: 4, bpm: 120, beatmatch: false, key: { pc: 9, mode: 'minor' } },
  ],
  clips: [
    { id: 'c1', trackId: 't0', sourceId: 's', startBeat: 0, offset: 0, length: 1, gain: 1, group: 'g1' },
    { id: 'c2', trackId: 't0', sourceId: 's', startBeat: 4, offset: 1, length: 1, gain: 0.5, fadeIn: 0.1 },
    { id: 'c3', trackId: 't1', sourceId: 'm', startBeat: 0, offset: 0, length: 4, gain: 1, group: 'g1' },
  ],
  selected: ['c1', 'c2', 'c3'],
};

async function openDesktopEditor(answers) {
  const opened = await openEditor(session, { initScript: [fakeHostDecoding, voiceShell] });
  const { page } = opened;
  await page.goto(session.url + 'index.html');
  await loadArrangement(page, FIXTURE);
  await page.evaluate(async (a) => {
    Object.assign(window.__voiceAnswers, a);
    const { editor } = await import('./app/arrange/model.js');
    const buffer = new AudioBuffer({ length: 8000 * 4, sampleRate: 8000, numberOfChannels: 1 });
    for (const id of ['s', 'm']) editor.sources.get(id).buffer = buffer;
  }, answers);
  return opened;
}

const arrangement = (page) => page.evaluate(async () => {
  const { state, editor } = await import('./app/arrange/model.js');
  const { undoStack } = await import('./app/arrange/undo.js');
  const sources = Object.fromEntries([...editor.sources].map(([id, s]) => [id, { key: s.key ?? null, markA: s.markA ?? null, serverPath: s.serverPath ?? null }]));
  return { tracks: state.tracks, clips: state.clips, sources, steps: undoStack.length, selection: [...editor.selection], toast: document.querySelector('#toast').textContent };
});
// Waits for the dialog to close on success, or fails with the message its progress line shows.
async function untilClosed(page, dialog, line) {
  await page.waitForFunction(([d, l]) => document.getElementById(d).hidden || / failed: |Couldn't/.test(document.getElementById(l).textContent), [dialog, line]);
  assert.equal(await page.locator(`#${line}`).textContent().then((t) => (/ failed: /.test(t) ? t : '')), '');
}
const callsOf = (page, command) => page.evaluate((c) => window.__calls.filter((x) => x.command === c), command);
const menuPath = async (page, top, item) => {
  await page.locator('#timeline').click({ button: 'right', position: { x: 20, y: 60 } });
  await page.locator('#ctxMenu > .item', { hasText: new RegExp(`^${top}\\b`) }).first().hover();
  await page.locator('#ctxSub > .item', { hasText: item }).first().click();
};

test('voice changer: pitch list, models, a +12 change placed under the original in one undo step', async () => {
  const { page, context, errors } = await openDesktopEditor({
    voice_status: { available: true, device: 'cpu' },
    voice_models: [{ name: 'Alto', index: true }, { name: 'Bare', index: false }],
    voice_convert: { path: '/home/u/Music/Voice/Song - Vocals - Alto.wav' },
  });
  await menuPath(page, 'AI', 'Change voice');
  await page.waitForFunction(() => document.querySelector('#vcInfo').textContent === 'Runs on the CPU — can take a few minutes.');
  assert.equal(await page.locator('#vcHint').isHidden(), true, 'a vocals stem needs no hint');
  assert.equal(await page.locator('#vcName').textContent(), 'Song - Vocals');
  assert.deepEqual(await page.locator('#vcModel option').allTextContents(), ['Alto', 'Bare  (no index)']);
  await page.selectOption('#vcModel', 'Bare');
  await page.waitForFunction(() => document.querySelector('#vcIndex').disabled);
  await page.selectOption('#vcModel', 'Alto');
  await page.waitForFunction(() => !document.querySelector('#vcIndex').disabled);

  // Keep the key off: 25 steps; ticking it again goes to the octave in the chosen direction.
  assert.equal(await page.locator('#vcPitch').inputValue(), '12');
  await page.uncheck('#vcKeep');
  assert.equal(await page.locator('#vcPitch option').count(), 25);
  assert.deepEqual((await page.locator('#vcPitch option').allTextContents()).slice(10, 14), ['+2 semitones', '+1 semitone', '0 semitones (same key)', '−1 semitone']);
  for (const [chosen, after] of [['5', '12'], ['-7', '-12']]) {
    await page.selectOption('#vcPitch', chosen);
    await page.check('#vcKeep');
    assert.equal(await page.locator('#vcPitch').inputValue(), after);
    await page.uncheck('#vcKeep');
  }
  await page.check('#vcKeep');
  await page.selectOption('#vcPitch', '12');
  await page.locator('#vcIndex').fill('0.75');
  assert.equal(await page.locator('#vcIndexV').textContent(), '75%');
  await page.click('#vcGo');
  await untilClosed(page, 'voiceDlg', 'vcProgress');

  const [convert] = await callsOf(page, 'voice_convert');
  assert.deepEqual(convert.headers, { model: 'Alto', pitch: '12', index_rate: '0.75', protect: '0.33', name: 'Song%20-%20Vocals', folder: '' });
  const a = await arrangement(page);
  assert.equal(a.toast, 'Voice changed to "Alto" (+12) — saved in your Music folder');
  assert.equal(a.steps, 1);
  const added = a.tracks[1];
  assert.deepEqual([added.name, added.color, added.voice, added.fx.reverb, added.fx.eq], ['Voice (Alto)', '#e07ad8', true, 0.3, { low: 2 }]);
  assert.deepEqual(added.fx, a.tracks[0].fx);
  assert.equal(await page.evaluate(async () => {
    const { state } = await import('./app/arrange/model.js');
    return state.tracks[1].fx.eq === state.tracks[0].fx.eq;
  }), false, 'the effects are a deep copy');
  assert.equal(a.tracks[0].mute, true);
  const copies = a.clips.filter((c) => c.trackId === added.id);
  assert.deepEqual(copies.map((c) => [c.startBeat, c.offset, c.gain, c.group ?? null, c.fadeIn ?? null]), [[0, 0, 1, null, null], [4, 1, 0.5, null, 0.1]]);
  const newSrc = copies[0].sourceId;
  assert.equal(newSrc, 'Voice/Song - Vocals - Alto.wav');
  assert.deepEqual(a.sources[newSrc], { key: { pc: 4, mode: 'minor' }, markA: 1.5, serverPath: '/home/u/Music/Voice/Song - Vocals - Alto.wav' });
  assert.deepEqual(a.selection.sort(), copies.map((c) => c.id).sort());
  assert.equal(await page.evaluate(() => localStorage.getItem('corvessa:voiceModel')), 'Alto');

  await page.evaluate(async () => (await import('./app/arrange/undo.js')).undo());
  const back = await arrangement(page);
  assert.deepEqual([back.tracks.length, back.tracks[0].mute, back.clips.length], [2, false, 3]);

  // Not a whole number of octaves: the new voice's key is unknown, and decoding guesses none.
  await page.evaluate(() => { window.__voiceAnswers.voice_convert = { path: '/home/u/Music/Voice/Song - Vocals - Alto (+5).wav' }; });
  await menuPath(page, 'AI', 'Change voice');
  await page.waitForFunction(() => !document.querySelector('#vcGo').disabled);
  await page.uncheck('#vcKeep');
  await page.selectOption('#vcPitch', '5');
  await page.click('#vcGo');
  await untilClosed(page, 'voiceDlg', 'vcProgress');
  assert.equal((await arrangement(page)).sources['Voice/Song - Vocals - Alto (+5).wav'].key, null);
  assert.deepEqual(errors, []);
  await context.close();
});

test('voice changer failures: add-on offer, status request, conversion', async () => {
  const { page, context, errors } = await openDesktopEditor({ voice_models: [{ name: 'Alto', index: true }] });
  const offered = await page.evaluate(async () => {
    window.__voiceAnswers.voice_status = { available: false, installable: 'voice', reason: 'Not installed yet.' };
    const { openVoice } = await import('./app/voice/voice-panel.js');
    const { state } = await import('./app/arrange/model.js');
    await openVoice(state.clips[2]);
    const info = document.getElementById('vcInfo');
    return { reason: info.firstChild.textContent, buttons: [...info.querySelectorAll('.addon-offer button')].map((b) => b.textContent) };
  });
  assert.deepEqual(offered, { reason: 'Not installed yet.', buttons: ['Install', 'Check again'] }, 'the add-on is offered');
  assert.equal(await page.locator('#vcHint').isHidden(), false, 'a full song shows the hint');
  assert.equal(await page.locator('#vcGo').isDisabled(), true);

  const started = await page.evaluate(async () => {
    window.__voiceFailures.voice_status = 'the add-on crashed';
    const { openVoice } = await import('./app/voice/voice-panel.js');
    const { state } = await import('./app/arrange/model.js');
    await openVoice(state.clips[0]);
    return document.getElementById('vcInfo').textContent;
  });
  assert.equal(started, 'The voice changer did not start: the add-on crashed');

  await page.evaluate(async () => {
    delete window.__voiceFailures.voice_status;
    window.__voiceAnswers.voice_status = { available: true, device: 'cuda', gpu: 'Big Card' };
    window.__voiceFailures.voice_convert = 'Voice model "x" not found';
    const { openVoice } = await import('./app/voice/voice-panel.js');
    const { state } = await import('./app/arrange/model.js');
    await openVoice(state.clips[0]);
  });
  assert.equal(await page.locator('#vcInfo').textContent(), 'Uses your Big Card.');
  await page.click('#vcGo');
  await page.waitForFunction(() => document.getElementById('vcProgress').textContent.startsWith('Voice change failed'));
  assert.equal(await page.locator('#vcProgress').textContent(), 'Voice change failed: Voice model "x" not found');
  assert.equal(await page.locator('#voiceDlg').isVisible(), true);
  assert.equal(await page.locator('#vcGo').isDisabled(), false);
  assert.equal((await arrangement(page)).tracks.length, 2);
  assert.deepEqual(errors, []);
  await context.close();
});

test('auto-tune starts on the project key and sends the speed in ms; the copy gets the chosen key', async () => {
  const { page, context, errors } = await openDesktopEditor({ voice_autotune: { path: '/home/u/Music/Auto-tune/Song - Vocals - autotune (A minor).wav' } });
  await menuPath(page, 'Vocal', 'Auto-tune');
  assert.equal(await page.locator('#atKey').inputValue(), '9');
  assert.equal(await page.locator('#atScale').inputValue(), 'minor');
  assert.equal(await page.locator('#atKeyInfo').textContent(), 'Set to the key of the music in your project (A minor). Change it if the song is in a different key.');
  await page.selectOption('#atKey', '6');
  await page.click('#atGo');
  await untilClosed(page, 'tuneDlg', 'atProgress');
  const [call] = await callsOf(page, 'voice_autotune');
  assert.deepEqual([call.headers.key, call.headers.scale, call.headers.speed, call.headers.smooth, call.headers.polish, call.headers.label],
    ['6', 'minor', '82.5', '40', '1', 'F%23%20minor']);
  const a = await arrangement(page);
  const added = a.tracks[1];
  assert.deepEqual([added.name, added.color], ['Auto-tune (F# minor)', '#4fe0d0']);
  assert.deepEqual(a.sources[a.clips.find((c) => c.trackId === added.id).sourceId].key, { pc: 6, mode: 'minor' });
  assert.equal(a.toast, 'Auto-tuned to F# minor — compare with the original by muting/unmuting the tracks');
  assert.deepEqual(errors, []);
  await context.close();
});

test('harmonies: four voices on four tracks under the lead, one undo step, an unreadable file skipped', async () => {
  const files = [
    { voice: '3up', label: '3rd above', path: '/m/Harmonies/v - 3rd above.wav' },
    { voice: '3down', label: '3rd below', path: '/m/Harmonies/v - 3rd below.wav' },
    { voice: 'dblL', label: 'double L', path: '/m/Harmonies/v - dblL.wav' },
    { voice: 'dblR', label: 'double R', path: '/m/Harmonies/v - dblR.wav' },
    { voice: '8up', label: 'Octave above', path: '/m/Harmonies/v - gone.wav' },
  ];
  const { page, context, errors } = await openDesktopEditor({
    voice_harmony: { files },
    voice_progress: 0.5,
  });
  await page.evaluate(() => {
    window.__voiceHeld.add('voice_harmony');
    window.__unreadable.push('/m/Harmonies/v - gone.wav');
  });
  await menuPath(page, 'Vocal', 'Add harmonies');
  assert.deepEqual(await page.locator('#hmVoices input:checked').evaluateAll((els) => els.map((e) => e.value)), ['3up', '3down']);
  await page.check('#hmVoices input[value=dbl]');
  await page.click('#hmGo');
  await page.waitForFunction(() => /^Singing 4 harmonies in A minor… \ds$/.test(document.querySelector('#hmProgress').textContent));
  await page.evaluate(() => window.__voiceRelease('voice_harmony'));
  await untilClosed(page, 'harmDlg', 'hmProgress');
  const [call] = await callsOf(page, 'voice_harmony');
  assert.equal(call.headers.voices, '3up,3down,dblL,dblR');
  const a = await arrangement(page);
  assert.equal(a.steps, 1);
  const look = a.tracks.slice(1, 5).map((t) => [t.name, t.pan, Math.round(t.volume * 1000) / 1000, t.voice, t.fx.reverb]);
  assert.deepEqual(look, [
    ['Harmony — 3rd above', -0.45, 0.501, true, 0.3],
    ['Harmony — 3rd below', 0.45, 0.501, true, 0.3],
    ['Double — left', -0.6, 0.501, true, 0.3],
    ['Double — right', 0.6, 0.501, true, 0.3],
  ]);
  assert.equal(a.tracks[5].name, 'Music');
  assert.equal(a.toast, 'Added 5 harmonies in A minor under the lead — adjust their volume on each track');
  assert.deepEqual(errors, []);
  await context.close();
});

test('harmonies: a file that reads but does not decode fails the run with nothing placed and no undo step', async () => {
  const files = [
    { voice: '3up', label: '3rd above', path: '/m/Harmonies/v - 3rd above.wav' },
    { voice: '3down', label: '3rd below', path: '/m/Harmonies/v - broken.wav' },
  ];
  const { page, context } = await openDesktopEditor({ voice_harmony: { files } });
  await page.evaluate(() => window.__undecodable.push('/m/Harmonies/v - broken.wav'));
  const before = await arrangement(page);
  await menuPath(page, 'Vocal', 'Add harmonies');
  await page.click('#hmGo');
  await page.waitForFunction(() => /^Making harmonies failed: /.test(document.querySelector('#hmProgress').textContent));
  const a = await arrangement(page);
  assert.deepEqual([a.tracks.map((t) => t.name), a.clips.length, a.steps], [before.tracks.map((t) => t.name), before.clips.length, 0]);
  assert.equal(await page.locator('#headersInner .thead').count(), 2, 'the headers show the two tracks there are');
  assert.equal(await page.locator('#harmDlg').isVisible(), true);
  await context.close();
});

test('clean-up with everything left alone calls nothing; a run lists the report in its toast', async () => {
  const { page, context, errors } = await openDesktopEditor({
    voice_tool: { path: '/m/Clean-up/Song - Vocals - clean.wav', done: { breaths_lowered: 2, clicks_fixed: 1 } },
  });
  await menuPath(page, 'Vocal', 'Clean up');
  for (const [sel, value] of [['#clNoise', 'off'], ['#clRoom', 'off'], ['#clBreaths', '0']]) await page.selectOption(sel, value);
  await page.uncheck('#clPlosives');
  await page.uncheck('#clClicks');
  await page.click('#clGo');
  assert.equal(await page.locator('#toast').textContent(), 'Nothing is switched on');
  assert.deepEqual(await callsOf(page, 'voice_tool'), []);
  await page.check('#clClicks');
  await page.click('#clGo');
  await untilClosed(page, 'cleanDlg', 'clProgress');
  const [call] = await callsOf(page, 'voice_tool');
  assert.deepEqual([call.headers.tool, JSON.parse(call.headers.args), call.headers.suffix],
    ['cleanup', ['--denoise', 'off', '--room', 'off', '--breaths', '0', '--clicks'], 'clean']);
  const a = await arrangement(page);
  assert.deepEqual([a.tracks[1].name, a.tracks[1].color, a.tracks[0].mute], ['Cleaned vocal', '#7ddc6f', true]);
  assert.equal(a.toast, 'Cleaned up: 2 breaths turned down, 1 click removed — compare by muting/unmuting the tracks');
  assert.deepEqual(errors, []);
  await context.close();
});

test('in a plain browser the dialogs say they work in the desktop app', async () => {
  const { page, context, errors } = await openEditor(session);
  await page.goto(session.url + 'index.html');
  await loadArrangement(page, FIXTURE);
  const cases = [
    ['AI', 'Change voice', '#vcInfo', 'The voice changer works in the desktop app.', '#vcCancel', '#vcGo'],
    ['Vocal', 'Auto-tune', '#atInfo', 'Auto-tune works in the desktop app.', '#atCancel', '#atGo'],
    ['Vocal', 'Clean up', '#clInfo', 'Clean-up works in the desktop app.', '#clCancel', '#clGo'],
    ['Vocal', 'Add harmonies', '#hmInfo', 'Harmonies work in the desktop app.', '#hmCancel', '#hmGo'],
  ];
  for (const [top, item, info, text, close, go] of cases) {
    await menuPath(page, top, item);
    assert.equal(await page.locator(info).textContent(), text);
    assert.equal(await page.locator(go).isDisabled(), true);
    await page.click(close);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the menu bar opens each tool dialog for the selected clip; Escape closes it through the key dispatcher', async () => {
  const { page, context, errors } = await openDesktopEditor({ voice_status: { available: true }, voice_models: [] });
  const entries = [['AI', 'Change voice…', 'voiceDlg'], ['Vocal', 'Auto-tune…', 'tuneDlg'], ['Vocal', 'Add harmonies…', 'harmDlg'], ['Vocal', 'Clean up (noise, breaths, pops)…', 'cleanDlg']];
  for (const [menu, entry, dialog] of entries) {
    await page.locator('#menubar button', { hasText: new RegExp(`^${menu}$`) }).click();
    await page.locator('#ctxMenu > .item', { hasText: entry }).click();
    await page.locator(`#${dialog}`).waitFor({ state: 'visible' });
    // Focus on the dialog's own button: a text field would keep the key for itself.
    await page.locator(`#${dialog} button.primary`).focus();
    await page.keyboard.press('Escape');
    await page.locator(`#${dialog}`).waitFor({ state: 'hidden' });
  }
  assert.equal(await page.locator('#clName').textContent(), 'Song - Vocals', 'opened for the earliest selected clip');
  assert.deepEqual(errors, []);
  await context.close();
});
