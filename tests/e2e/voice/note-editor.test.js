import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement } from '../support/arrangement.js';
import { voiceShell } from '../support/voice-shell.js';
import { fakeHostDecoding } from '../support/host-decoding.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

// A vocal clip from 0.5 s to 2.5 s of its file over a backing song in A minor. The analysis:
// 10 ms frames, a note sung 30 cents flat of E4 and a G4.
const FIXTURE = {
  tracks: [
    { id: 't0', name: 'Vocal', color: '#ff5f8a', volume: 1, pan: 0, mute: false, fx: {} },
    { id: 't1', name: 'Music', color: '#4fb3ff', volume: 1, pan: 0, mute: false, fx: {} },
  ],
  sources: [
    { id: 's', name: 'take.wav', path: 'take.wav', seconds: 4, bpm: 120, beatmatch: false },
    { id: 'm', name: 'Backing.mp3', path: 'Backing.mp3', seconds: 4, bpm: 120, beatmatch: false, key: { pc: 9, mode: 'minor' } },
    { id: 's2', name: 'second take.wav', path: 'second take.wav', seconds: 4, bpm: 120, beatmatch: false },
  ],
  clips: [
    { id: 'c1', trackId: 't0', sourceId: 's', startBeat: 0, offset: 0.5, length: 2, gain: 1 },
    { id: 'c2', trackId: 't1', sourceId: 'm', startBeat: 0, offset: 0, length: 4, gain: 1 },
    { id: 'c3', trackId: 't0', sourceId: 's2', startBeat: 16, offset: 0.5, length: 2, gain: 1 },
  ],
};
const pitch = Array.from({ length: 300 }, (_, f) => (f >= 60 && f < 120 ? 63.7 : f >= 150 && f < 220 ? 67 : 0));
const ANALYSIS = { path: null, done: { frame_ms: 10, pitch, notes: [{ s: 60, e: 120, note: 63.7 }, { s: 150, e: 220, note: 67 }, { s: 280, e: 300, note: 70 }] } };

// The centre of note i's bar in page pixels, and the canvas pixel there.
const bar = (page, i) => page.evaluate(async (n) => {
  const { note } = await import('./app/voice/note-state.js');
  const { neGeometry, noteBar } = await import('./app/voice/note-draw.js');
  const canvas = document.getElementById('neCanvas');
  const b = noteBar(note.ed, neGeometry(note.ed, canvas.clientWidth, canvas.clientHeight), n);
  const r = canvas.getBoundingClientRect();
  const px = canvas.getContext('2d').getImageData(Math.round(b.x0 + 2), Math.round(b.y), 1, 1).data;
  return { x: r.left + (b.x0 + b.x1) / 2, y: r.top + b.y, colour: [...px].slice(0, 3), semitone: (canvas.clientHeight - 20) / (note.ed.hi - note.ed.lo) };
}, i);
const moves = (page) => page.evaluate(async () => Object.fromEntries((await import('./app/voice/note-state.js')).note.ed.shift));
const near = (colour, want) => colour.every((c, k) => Math.abs(c - want[k]) < 40);

// The editor opened from the clip's Vocal menu on the fixture, the analysis answered.
async function openNotes() {
  const { page, context, errors } = await openEditor(session, { initScript: [fakeHostDecoding, voiceShell] });
  await page.goto(session.url + 'index.html');
  await loadArrangement(page, FIXTURE);
  await page.evaluate(async (answer) => {
    window.__voiceAnswers.voice_tool = answer;
    const { editor } = await import('./app/arrange/model.js');
    const buffer = new AudioBuffer({ length: 8000 * 4, sampleRate: 8000, numberOfChannels: 1 });
    buffer.getChannelData(0).forEach((_, i, d) => { d[i] = 0.3 * Math.sin(i * 0.2); });
    for (const id of ['s', 'm', 's2']) editor.sources.get(id).buffer = buffer;
  }, ANALYSIS);
  await page.locator('#timeline').click({ button: 'right', position: { x: 20, y: 60 } });
  await page.locator('#ctxMenu > .item', { hasText: /^Vocal\b/ }).first().hover();
  await page.locator('#ctxSub > .item', { hasText: 'Edit notes by hand' }).first().click();
  await page.waitForFunction(() => document.getElementById('neMsg').hidden);

  return { page, context, errors };
}

test('note editor: analyse, double-click onto the note, drag onto a key note, undo and redo, apply', async () => {
  const { page, context, errors } = await openNotes();
  const [analysis] = await page.evaluate(() => window.__calls.filter((c) => c.command === 'voice_tool'));
  assert.deepEqual([analysis.headers.mode, JSON.parse(analysis.headers.args)], ['json', ['--analyze', '--start', '0', '--end', '3']]);
  assert.equal(await page.locator('#neKey').inputValue(), '9', 'the project key');
  assert.equal(await page.locator('#neSnapKey').isChecked(), true);
  assert.equal(await page.locator('#neUndo').isDisabled(), true);
  assert.equal(await page.evaluate(async () => (await import('./app/voice/note-state.js')).note.ed.notes.length), 2, 'only notes inside the clip');

  await page.click('#neApply');
  assert.equal(await page.locator('#toast').textContent(), 'No notes have been moved');
  assert.equal(await page.evaluate(() => window.__calls.filter((c) => c.command === 'voice_tool').length), 1);

  const first = await bar(page, 0);
  assert.ok(near(first.colour, [255, 179, 71]), `unmoved amber: ${first.colour}`);
  await page.mouse.dblclick(first.x, first.y);
  const m1 = await moves(page);
  assert.ok(Math.abs(m1[0] - 0.3) < 1e-9, JSON.stringify(m1));
  assert.ok(near((await bar(page, 0)).colour, [79, 224, 208]), 'moved notes turn teal');
  assert.equal(await page.locator('#neUndo').isDisabled(), false);

  // G4 dragged up by about 1.6 semitones lands on A4, a note of A minor.
  const second = await bar(page, 1);
  await page.mouse.move(second.x, second.y);
  await page.mouse.down();
  await page.mouse.move(second.x, second.y - second.semitone * 0.8, { steps: 3 });
  await page.mouse.move(second.x, second.y - second.semitone * 1.6, { steps: 3 });
  await page.mouse.up();
  assert.deepEqual((await moves(page))[1], 2);

  await page.keyboard.press('Control+z');
  assert.equal((await moves(page))[1], undefined);
  await page.keyboard.press('Control+y');
  assert.equal((await moves(page))[1], 2);
  await page.keyboard.press('ArrowDown');
  assert.equal((await moves(page))[1], undefined, 'a step down to G4 again is no move, dropped');

  await page.keyboard.press('Control+z');
  await page.evaluate(() => { window.__voiceAnswers.voice_tool = { path: '/m/Clean-up/take - notes edited.wav', done: {} }; });
  await page.click('#neApply');
  await page.waitForFunction(() => document.getElementById('noteDlg').hidden || /Couldn't/.test(document.getElementById('neProgress').textContent));
  assert.equal(await page.locator('#neProgress').textContent().then((t) => (/Couldn't/.test(t) ? t : '')), '');
  const apply = await page.evaluate(() => window.__calls.filter((c) => c.command === 'voice_tool')[1].headers);
  assert.deepEqual(JSON.parse(apply.args), ['--edits', '60:120:0.300,150:220:2.000', '--start', '0', '--end', '3']);
  assert.equal(decodeURIComponent(apply.suffix), 'notes edited');
  const placed = await page.evaluate(async () => {
    const { state } = await import('./app/arrange/model.js');
    return { names: state.tracks.map((t) => t.name), toast: document.querySelector('#toast').textContent };
  });
  assert.deepEqual(placed.names, ['Vocal', 'Edited notes', 'Music']);
  assert.equal(placed.toast, '2 notes moved — the edited vocal is on a new track under the original');
  assert.deepEqual(errors, []);
  await context.close();
});

// Opens the editor on a clip as its Vocal menu does; with `held` the analysis answer waits for
// `window.__voiceRelease('voice_tool')`. Resolves once the tool was asked, with the opening (in
// `window.__openings`) still under way.
const openOn = (page, clipId, held = false) => page.evaluate(async ([id, hold]) => {
  const { state } = await import('./app/arrange/model.js');
  const { openNoteEditor } = await import('./app/voice/note-editor.js');
  if (hold) window.__voiceHeld.add('voice_tool');
  const asked = window.__calls.length;
  window.__openings = [...(window.__openings ?? []), openNoteEditor(state.clips.find((c) => c.id === id))];
  while (!window.__calls.slice(asked).some((c) => c.command === 'voice_tool')) await new Promise((r) => setTimeout(r, 5));
  window.__voiceHeld.delete('voice_tool');
}, [clipId, held]);
const shown = (page) => page.evaluate(async () => {
  const { note } = await import('./app/voice/note-state.js');
  return { name: document.getElementById('neName').textContent, clip: note.ed?.clip.id ?? null, open: !document.getElementById('noteDlg').hidden };
});

test('an analysis that comes in after the editor was reopened on another clip is dropped', async () => {
  const { page, context, errors } = await openNotes();
  await page.click('#neCancel');
  await openOn(page, 'c1', true);
  await openOn(page, 'c3');
  await page.evaluate(() => window.__openings[1]);
  assert.deepEqual(await shown(page), { name: 'second take', clip: 'c3', open: true });
  // the first clip's answer, once its opening has taken it, leaves the second clip's notes alone
  await page.evaluate(() => {
    window.__voiceRelease('voice_tool');
    return window.__openings[0];
  });
  assert.deepEqual(await shown(page), { name: 'second take', clip: 'c3', open: true });
  assert.deepEqual(errors, []);
  await context.close();
});

test('an Apply that finishes after the editor was reopened on another clip places its result and leaves that editor open', async () => {
  const { page, context, errors } = await openNotes();
  await page.keyboard.press('Control+a');
  await page.keyboard.press('ArrowUp');
  // analyses answered at once, the re-singing late
  await page.evaluate((analysis) => {
    window.__voiceAnswers.voice_tool = (headers) => (headers.mode === 'json' ? analysis : { path: '/m/Clean-up/take - notes edited.wav', done: {} });
    window.__voiceHeld.add('voice_tool');
  }, ANALYSIS);
  await page.click('#neApply');
  await page.waitForFunction(() => window.__calls.filter((c) => c.command === 'voice_tool').length === 2);
  await page.evaluate(() => window.__voiceHeld.delete('voice_tool'));
  await page.click('#neCancel');
  await openOn(page, 'c3');
  await page.evaluate(() => window.__openings.at(-1));
  await page.evaluate(() => window.__voiceRelease('voice_tool'));
  // the Apply ends with its message, or by closing the editor
  await page.waitForFunction(() => / moved — /.test(document.querySelector('#toast').textContent) || document.getElementById('noteDlg').hidden);
  assert.ok(await page.evaluate(async () => (await import('./app/arrange/model.js')).state.tracks.some((t) => t.name === 'Edited notes')));
  assert.deepEqual(await shown(page), { name: 'second take', clip: 'c3', open: true });
  assert.equal(await page.locator('#neApply').isDisabled(), false, 'the second clip can be applied');
  assert.deepEqual(errors, []);
  await context.close();
});

test('preview: a moved note is shifted in place with the rest untouched; one shorter than 40 ms plays unshifted', async () => {
  const { page, context, errors } = await openEditor(session);
  await page.goto(session.url + 'index.html');
  const result = await page.evaluate(async () => {
    const { neRender } = await import('./app/voice/note-preview.js');
    const rate = 8000;
    const buffer = new AudioBuffer({ length: rate, sampleRate: rate, numberOfChannels: 1 });
    const data = buffer.getChannelData(0);
    for (let i = 0; i < data.length; i++) data[i] = 0.5 * Math.sin((2 * Math.PI * 200 * i) / rate);
    const ed = { frame: 0.01, notes: [{ s: 20, e: 60, note: 60 }, { s: 70, e: 73, note: 62 }], shift: new Map([[0, 12], [1, 5]]) };
    const [out] = neRender(ed, buffer, 0, 100);
    // Zero crossings per second in the middle of the moved note, and the largest difference elsewhere.
    const crossings = (from, to) => {
      let n = 0;
      for (let i = from + 1; i < to; i++) if ((out[i - 1] < 0) !== (out[i] < 0)) n++;
      return (n / (to - from)) * rate / 2;
    };
    let untouched = 0;
    for (let i = 0; i < out.length; i++) if (i < 1600 || i >= 4800) untouched = Math.max(untouched, Math.abs(out[i] - data[i]));
    return { length: out.length, pitch: crossings(2400, 4000), untouched, tooShort: neRender(ed, buffer, 0, 0.5) };
  });
  assert.equal(result.length, 8000);
  assert.ok(Math.abs(result.pitch - 400) < 30, `an octave up: ${result.pitch} Hz`);
  assert.equal(result.untouched, 0, 'outside the long note, including the 30 ms moved note');
  assert.equal(result.tooShort, null);
  assert.deepEqual(errors, []);
  await context.close();
});

test('note editor gestures: loop in the time strip, wheel zoom, Shift box pick, Delete', async () => {
  const { page, context, errors } = await openNotes();
  const box = await page.locator('#neCanvas').boundingBox();
  const state = () => page.evaluate(async () => {
    const { ed } = (await import('./app/voice/note-state.js')).note;
    return { loop: ed.loop, v0: ed.v0, v1: ed.v1, sel: [...ed.sel], shift: Object.fromEntries(ed.shift) };
  });
  // The view holds frames 50 to 250 over the width right of the 46 px margin.
  const xOf = (f) => box.x + 46 + ((f - 50) / 200) * (box.width - 46);
  await page.mouse.move(xOf(100), box.y + 10);
  await page.mouse.down();
  await page.mouse.move(xOf(160), box.y + 10, { steps: 4 });
  await page.mouse.up();
  const looped = (await state()).loop;
  assert.ok(Math.abs(looped.a - 100) <= 1 && Math.abs(looped.b - 160) <= 1, JSON.stringify(looped));
  await page.mouse.click(xOf(120), box.y + 10);
  assert.equal((await state()).loop, null, 'a click in the strip clears the loop');

  const first = await bar(page, 0);
  const second = await bar(page, 1);
  await page.keyboard.down('Shift');
  await page.mouse.move(first.x - 5, box.y + 25);
  await page.mouse.down();
  await page.mouse.move(second.x + 5, box.y + box.height - 5, { steps: 4 });
  await page.mouse.up();
  await page.keyboard.up('Shift');
  assert.deepEqual((await state()).sel.sort(), [0, 1]);
  await page.keyboard.press('ArrowUp');
  assert.deepEqual(Object.keys((await state()).shift), ['0', '1']);
  await page.keyboard.press('Delete');
  assert.deepEqual((await state()).shift, {});

  await page.mouse.move(xOf(150), box.y + box.height / 2);
  await page.mouse.wheel(0, -100);
  const zoomed = await state();
  assert.ok(Math.abs(zoomed.v1 - zoomed.v0 - 160) < 1e-6, 'zoomed in by 0.8');
  const under = (150 - 50) / 200;
  assert.ok(Math.abs(zoomed.v0 + under * 160 - 150) < 1e-6, 'the frame under the pointer stays');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the user\'s "notes" keys: a rebound key acts, its default no longer does, Escape in steps', async () => {
  const { page, context, errors } = await openNotes();
  await page.evaluate(async () => {
    (await import('./app/chrome/keys/navigation-record.js')).navigationSettings.bindings = {
      'notes.all': ['Ctrl+E'], 'notes.up': ['W'], 'notes.close': ['Q'], 'notes.home': ['End'],
    };
    const { note } = await import('./app/voice/note-state.js');
    note.ed.start = 150;
  });
  const state = () => page.evaluate(async () => {
    const { ed } = (await import('./app/voice/note-state.js')).note;
    return { sel: [...ed.sel].sort(), shift: Object.fromEntries(ed.shift), start: ed.start, open: !document.getElementById('noteDlg').hidden };
  });
  await page.keyboard.press('Control+a');
  assert.deepEqual((await state()).sel, [], 'Ctrl+A is no longer "Pick all notes"');
  await page.keyboard.press('Control+e');
  assert.deepEqual((await state()).sel, [0, 1]);
  await page.keyboard.press('ArrowUp');
  assert.deepEqual((await state()).shift, {}, 'ArrowUp is no longer "Move notes up"');
  await page.keyboard.press('w');
  const moved = (await state()).shift;
  assert.deepEqual(Object.keys(moved), ['0', '1']);
  assert.ok(moved[0] > 0 && moved[1] > 0, JSON.stringify(moved));
  await page.keyboard.press('Home');
  assert.equal((await state()).start, 150);
  await page.keyboard.press('End');
  assert.equal((await state()).start, 50, 'the start point goes to the beginning of the range');
  await page.keyboard.press('Escape');
  assert.equal((await state()).open, true, 'Escape is unbound');
  await page.keyboard.press('q');
  assert.deepEqual(await state().then((s) => [s.sel, s.open]), [[], true], 'the first close drops the picked notes');
  await page.keyboard.press('q');
  assert.equal(await page.locator('#noteDlg').isHidden(), true);
  assert.deepEqual(errors, []);
  await context.close();
});
