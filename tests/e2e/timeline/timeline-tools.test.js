import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement, untilDrawn } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

// 120 BPM at 24 px a beat; rows are 80 px. The volume line's band on row 0 runs from y 8 to 70.
const H = 80;
const track = (id, extra = {}) => ({ id, name: id, color: '#4fb3ff', height: H, volume: 1, pan: 0, ...extra });
const SOURCES = [{ id: 's', name: 'song.wav', seconds: 60, duration: 60, bpm: 120, beatmatch: false, levels: [[0, 60, 0.4]] }];
const volumeY = (v) => 8 + (1 - Math.sqrt(v / 1.5)) * 62;

async function editorWith(fixture, options = {}) {
  const editor = await openEditor(session);
  if (options.clock) await editor.page.clock.install();
  await editor.page.goto(session.url + 'index.html');
  await loadArrangement(editor.page, { sources: SOURCES, tracks: [track('t0')], clips: [], ...fixture });
  await untilDrawn(editor.page);
  // An installed clock keeps running until paused; from here on time moves only when a test says.
  if (options.clock) await editor.page.clock.pauseAt(new Date(Date.now() + 60_000));
  const box = await editor.page.locator('#timeline').boundingBox();
  const ruler = await editor.page.locator('#ruler').boundingBox();
  return { ...editor, at: (x, y) => [box.x + x, box.y + y], onRuler: (x, y) => [ruler.x + x, ruler.y + y] };
}

const read = (page, fn, arg) => page.evaluate(async ([src, a]) => {
  const m = await import('./app/arrange/model.js');
  const u = await import('./app/arrange/undo.js');
  return new Function('m', 'u', 'a', `return (${src})(m, u, a);`)(m, u, a);
}, [fn.toString(), arg]);
const undoDepth = (page) => read(page, (m, u) => u.undoStack.length);
const volumePoints = (page) => read(page, (m) => (m.state.tracks[0].env?.volume ?? null) && m.state.tracks[0].env.volume.map((p) => ({ ...p })));

async function drag(page, from, to, { keys = [], steps = 6 } = {}) {
  await page.mouse.move(...from);
  for (const k of keys) await page.keyboard.down(k);
  await page.mouse.down();
  await page.mouse.move(...to, { steps });
  await page.mouse.up();
  for (const k of keys) await page.keyboard.up(k);
}

// Columns of row 0 where the volume line's green shows: about 60 % while dashed, all when solid.
const lineCover = (page) => page.evaluate(() => {
  const canvas = document.getElementById('timeline');
  const { data, width } = canvas.getContext('2d').getImageData(0, 10, canvas.width, 20);
  let green = 0;
  for (let x = 0; x < width; x++) {
    for (let y = 0; y < 20; y++) {
      const i = 4 * (y * width + x);
      if (data[i + 1] > 150 && data[i + 1] - data[i] > 50 && data[i + 1] - data[i + 2] > 50) {
        green++;
        break;
      }
    }
  }
  return green / width;
});

describe('automation lines on the timeline', () => {
  test('the first click adds a snapped point on the dashed line and makes it solid; Alt places it unsnapped', async () => {
    const { page, context, at, errors } = await editorWith({ tracks: [track('t0', { envShow: 'volume' }), track('t1', { envShow: 'volume' })] });
    const dashed = await lineCover(page);
    assert.ok(dashed > 0.5 && dashed < 0.75, `dashed line covers ${dashed}`);
    const y = volumeY(1);
    await page.mouse.click(...at(3.4 * 24, y));
    const [point] = await volumePoints(page);
    assert.equal(point.beat, 3);
    assert.ok(Math.abs(point.v - 1) < 0.05, `value from the height: ${point.v}`);
    assert.equal(await undoDepth(page), 1);
    await untilDrawn(page);
    assert.ok((await lineCover(page)) > 0.97, 'solid once it has a point');
    await page.keyboard.down('Alt');
    await page.mouse.click(...at(10.4 * 24, y));
    await page.keyboard.up('Alt');
    const unsnapped = (await volumePoints(page))[1].beat;
    assert.ok(Math.abs(unsnapped - 10.4) < 0.05 && unsnapped !== 10, `unsnapped: ${unsnapped}`);
    // The same press on the second track's line edits that track.
    await page.mouse.click(...at(6 * 24, H + volumeY(1)));
    assert.deepEqual(await read(page, (m) => m.state.tracks[1].env.volume.map((p) => p.beat)), [6]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a point is dragged by pixels, stops 1/64 beat short of its neighbours, one undo step per press', async () => {
    const env = { volume: [{ beat: 2, v: 1 }, { beat: 6, v: 1 }, { beat: 10, v: 1 }] };
    const { page, context, at } = await editorWith({ tracks: [track('t0', { envShow: 'volume', env })] });
    const y = volumeY(1);
    await page.mouse.move(...at(6 * 24, y));
    await page.mouse.down();
    assert.equal(await undoDepth(page), 1, 'the press takes its step at once');
    await page.mouse.move(...at(8 * 24, volumeY(0.5)), { steps: 4 });
    assert.match(await page.locator('#gainTip').textContent(), /^Volume: /);
    let pts = await volumePoints(page);
    assert.equal(pts[1].beat, 8);
    assert.ok(Math.abs(pts[1].v - 0.5) < 0.03, `value follows the mouse: ${pts[1].v}`);
    await page.mouse.move(...at(14 * 24, y), { steps: 4 });
    pts = await volumePoints(page);
    assert.equal(pts[1].beat, 10 - 1 / 64);
    await page.mouse.up();
    assert.equal(await page.locator('#gainTip').isVisible(), false);
    // Of the two points now under the mouse the earlier one is grabbed; it stops after the first.
    await drag(page, at(10 * 24, y), at(0, y));
    pts = await volumePoints(page);
    assert.deepEqual(pts.map((p) => p.beat), [2, 2 + 1 / 64, 10]);
    assert.equal(await undoDepth(page), 2);
    // A press on a point that does not move still takes one step.
    await page.mouse.click(...at(2 * 24, y));
    assert.equal(await undoDepth(page), 3);
    await context.close();
  });

  test('the line\'s menu before the clip\'s; a double-click deletes a point, the last one removes the parameter', async () => {
    const env = { echo: [{ beat: 4, v: 0.5 }] };
    const clips = [{ id: 'c1', trackId: 't0', sourceId: 's', startBeat: 0, offset: 0, length: 20, gain: 1 }];
    const { page, context, at } = await editorWith({ tracks: [track('t0', { envShow: 'echo', env })], clips });
    const y = 8 + 0.5 * 62;
    await page.mouse.click(...at(4 * 24, y), { button: 'right' });
    const items = await page.locator('#ctxMenu .item').allTextContents();
    assert.deepEqual(items.map((t) => t.trim()), ['Delete this point', 'Clear the echo amount line', 'Hide automation']);
    await page.keyboard.press('Escape');
    await page.mouse.click(...at(20, 8), { button: 'right' });
    assert.notEqual((await page.locator('#ctxMenu .item').allTextContents())[0].trim(), 'Delete this point', 'off the line the clip menu shows');
    await page.mouse.click(5, 5);
    await page.mouse.dblclick(...at(4 * 24, y));
    assert.deepEqual(await read(page, (m) => m.state.tracks[0].env), {});
    // Without points the line follows the track's own echo setting.
    const baseY = await page.evaluate(async () => {
      const { envValueAt } = await import('./app/audio/automation.js');
      const { state } = await import('./app/arrange/model.js');
      return 8 + (1 - envValueAt(state.tracks[0], 'echo', 0)) * 62;
    });
    await page.mouse.click(...at(12 * 24, baseY), { button: 'right' });
    await page.locator('#ctxMenu .item', { hasText: 'Hide automation' }).click();
    assert.equal(await read(page, (m) => m.state.tracks[0].envShow), null);
    // With the Split tool the line is ignored and the clip is cut.
    await read(page, (m) => { m.state.tracks[0].envShow = 'echo'; m.editor.tool = 'split'; });
    await page.mouse.click(...at(8 * 24, baseY));
    assert.equal(await read(page, (m) => m.state.clips.length), 2);
    assert.deepEqual(await read(page, (m) => m.state.tracks[0].env), {});
    await context.close();
  });
});

describe('the ruler', () => {
  const flags = {
    markers: [{ id: 'm1', beat: 8, name: 'Verse' }],
    tempos: [{ id: 'tm1', beat: 16, bpm: 128 }],
    regions: [{ id: 'r1', beat: 24, endBeat: 32, name: 'Drop' }],
  };
  const loopState = (page) => read(page, (m) => ({ loop: { ...m.editor.loop }, sel: { ...m.editor.timeSelection }, playhead: m.editor.playhead }));

  test('3 px only moves the cursor; a one-bar drag sets the selection and the loop, the playhead goes to its start', async () => {
    const { page, context, onRuler } = await editorWith({});
    await drag(page, onRuler(4 * 24, 70), onRuler(4 * 24 + 3, 70));
    let s = await loopState(page);
    assert.equal(s.playhead, 4);
    assert.equal(s.loop.on, false);
    await drag(page, onRuler(8 * 24 + 5, 70), onRuler(4 * 24 - 5, 70));
    s = await loopState(page);
    assert.deepEqual(s.loop, { on: true, start: 4, end: 8 });
    assert.deepEqual([s.sel.start, s.sel.end], [4, 8]);
    assert.equal(s.playhead, 4);
    assert.equal(await page.locator('#btnLoop').evaluate((b) => b.classList.contains('on')), true);
    // Shift extends from the selection's anchor (beat 8, where the drag began).
    await drag(page, onRuler(12 * 24, 70), onRuler(14 * 24, 70), { keys: ['Shift'] });
    s = await loopState(page);
    assert.deepEqual([s.sel.start, s.sel.end, s.loop.start, s.loop.end], [8, 14, 8, 14]);
    assert.equal(await undoDepth(page), 0);
    await context.close();
  });

  test('Alt-drags: markers follow, a tempo change stops a grid step from the start, regions keep their length, the start tempo stays', async () => {
    const { page, context, onRuler } = await editorWith(structuredClone(flags));
    await drag(page, onRuler(8 * 24 + 2, 8), onRuler(11 * 24 + 2, 8), { keys: ['Alt'] });
    assert.equal(await read(page, (m) => m.state.markers[0].beat), 11.0);
    assert.equal(await undoDepth(page), 1);
    await drag(page, onRuler(16 * 24 + 2, 24), onRuler(-50, 24), { keys: ['Alt'] });
    assert.equal(await read(page, (m) => m.state.tempos[0].beat), 1, 'unsnapped by Alt held, it still stays off beat 0');
    await drag(page, onRuler(26 * 24, 40), onRuler(30 * 24, 40), { keys: ['Alt'] });
    assert.deepEqual(await read(page, (m) => [m.state.regions[0].beat, m.state.regions[0].endBeat]), [28, 36]);
    const depth = await undoDepth(page);
    await drag(page, onRuler(4, 24), onRuler(200, 24), { keys: ['Alt'] });
    assert.equal(await read(page, (m) => m.state.bpm), 120);
    assert.equal(await undoDepth(page), depth, 'the start tempo never moves');
    // An Alt-click on a region selects it; on a marker it only moves the cursor.
    await page.keyboard.down('Alt');
    await page.mouse.click(...onRuler(30 * 24, 40));
    let s = await loopState(page);
    assert.deepEqual([s.sel.start, s.sel.end], [28, 36]);
    await page.mouse.click(...onRuler(11 * 24 + 2, 8));
    await page.keyboard.up('Alt');
    s = await loopState(page);
    assert.deepEqual([s.playhead, s.sel.end - s.sel.start], [11, 0]);
    assert.equal(await undoDepth(page), depth);
    await context.close();
  });

  test('a flag drag ends with its one undo step when the window loses focus', async () => {
    const { page, context, onRuler } = await editorWith(structuredClone(flags));
    await page.mouse.move(...onRuler(8 * 24 + 2, 8));
    await page.keyboard.down('Alt');
    await page.mouse.down();
    await page.mouse.move(...onRuler(12 * 24 + 2, 8), { steps: 4 });
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await page.mouse.move(...onRuler(20 * 24 + 2, 8), { steps: 4 });
    await page.mouse.up();
    await page.keyboard.up('Alt');
    assert.equal(await read(page, (m) => m.state.markers[0].beat), 12);
    assert.equal(await read(page, (m) => m.editor.dragging), false);
    await read(page, (m, u) => { window.__undoBefore = u.undoStack.length; });
    assert.equal(await undoDepth(page), 1);
    await context.close();
  });

  test('the flag editor: Escape keeps the name, Enter and blur save it once, tempos are clamped, keys never reach the page', async () => {
    const { page, context, onRuler } = await editorWith(structuredClone(flags));
    await page.evaluate(() => { window.__keys = []; window.addEventListener('keydown', (e) => window.__keys.push(e.key)); });
    const box = page.locator('input.flag-edit');
    await page.mouse.dblclick(...onRuler(8 * 24 + 4, 8));
    assert.equal(await box.inputValue(), 'Verse');
    assert.equal(await box.getAttribute('placeholder'), 'Marker name');
    await box.fill('Intro');
    await page.keyboard.press('Escape');
    assert.equal(await box.count(), 0);
    assert.equal(await read(page, (m) => m.state.markers[0].name), 'Verse');
    await page.mouse.dblclick(...onRuler(8 * 24 + 4, 8));
    await page.keyboard.type('  Chorus m ');
    await page.keyboard.press('Enter');
    assert.equal(await read(page, (m) => m.state.markers[0].name), 'Chorus m');
    assert.equal(await undoDepth(page), 1);
    await page.mouse.dblclick(...onRuler(8 * 24 + 4, 8));
    await box.fill('Bridge');
    await page.mouse.click(...onRuler(600, 70));
    assert.equal(await read(page, (m) => m.state.markers[0].name), 'Bridge');
    assert.equal(await undoDepth(page), 2, 'blur saved it once');
    assert.deepEqual(await page.evaluate(() => window.__keys), []);
    for (const [typed, bpm] of [['', 128], ['20', 40], ['500', 300], ['127.456', 127.46]]) {
      await page.mouse.dblclick(...onRuler(16 * 24 + 4, 24));
      assert.equal(await box.getAttribute('type'), 'number');
      await box.fill(typed);
      await page.keyboard.press('Enter');
      assert.equal(await read(page, (m) => m.state.tempos[0].bpm), bpm, `typed ${typed || 'nothing'}`);
    }
    // Double-clicking the empty marker row adds a marker and opens its box; the region row adds nothing.
    await page.mouse.dblclick(...onRuler(40 * 24 + 3, 8));
    assert.equal(await box.count(), 1);
    await page.keyboard.press('Escape');
    assert.deepEqual(await read(page, (m) => m.state.markers.map((x) => x.beat).sort((a, b) => a - b)), [8, 40]);
    const regions = await read(page, (m) => m.state.regions.length);
    await page.mouse.dblclick(...onRuler(44 * 24, 40));
    assert.equal(await read(page, (m) => m.state.regions.length), regions);
    await context.close();
  });

  test('right-click menus by row and flag', async () => {
    const { page, context, onRuler } = await editorWith(structuredClone(flags));
    const menuAt = async (x, y) => {
      await page.mouse.click(...onRuler(x, y), { button: 'right' });
      const items = (await page.locator('#ctxMenu .item').allTextContents()).map((t) => t.trim());
      await page.keyboard.press('Escape');
      await page.mouse.click(...onRuler(900, 70));
      return items;
    };
    assert.deepEqual(await menuAt(26 * 24, 40), ['Select region', 'Loop this region', 'Rename region', 'Delete region']);
    assert.deepEqual(await menuAt(8 * 24 + 4, 8), ['Rename marker', 'Go to marker', 'Delete marker']);
    const tempoItems = await menuAt(16 * 24 + 4, 24);
    assert.deepEqual([tempoItems[0], tempoItems[1], tempoItems.at(-1)], ['Change tempo…', 'Gradual change into this tempo', 'Delete tempo change']);
    assert.deepEqual(await menuAt(4, 24), ['Change tempo…']);
    const empty = await menuAt(44 * 24, 40);
    assert.equal(empty.length, 3);
    assert.match(empty[0], /^Add marker here/);
    assert.deepEqual(empty.slice(1), ['Add tempo change here', 'Add gradual tempo change here']);
    await context.close();
  });
});

describe('Go To, text entry and panel focus', () => {
  const goTo = (page, extend = false) => page.evaluate(async (x) => (await import('./app/timeline/go-to.js')).openGoTo(x), extend);

  test('both formats, the error lines, Escape, and the focus back on the timeline', async () => {
    const { page, context } = await editorWith({ tempos: [{ id: 'tm1', beat: 8, bpm: 60 }] });
    await goTo(page);
    assert.equal(await page.locator('#goToDlg').isVisible(), true);
    assert.equal(await page.locator('#goToPos').inputValue(), '0:00.000');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'goToPos');
    await page.keyboard.type('1:75');
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('#goToError').textContent(), 'Enter seconds, m:ss.mmm, or h:mm:ss.mmm (up to 7 days).');
    await page.locator('#goToPos').fill('0:10');
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('#goToDlg').isVisible(), false);
    // 8 beats in the first 4 s, then 60 BPM: 10 s is beat 14.
    assert.equal(await read(page, (m) => m.editor.playhead), 14);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'timeline');
    await goTo(page, true);
    assert.equal(await page.locator('#goToError').textContent(), '', 'the error line is cleared on opening');
    assert.equal(await page.locator('#goToExtend').isChecked(), true);
    await page.locator('#goToFormat').selectOption('bars');
    assert.equal(await page.locator('#goToPos').inputValue(), '4.3.000');
    await page.locator('#goToPos').fill('5.5');
    await page.locator('#goToGo').click();
    assert.equal(await page.locator('#goToError').textContent(), 'Enter bar.beat.ticks, for example 5.1.000. Beat must be 1–4.');
    await page.locator('#goToPos').fill('5.4.500');
    await page.keyboard.press('Enter');
    const s = await read(page, (m) => ({ ...m.editor.timeSelection, playhead: m.editor.playhead }));
    assert.deepEqual([s.playhead, s.start, s.end], [19.5, 14, 19.5], 'extended from the cursor');
    await goTo(page);
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#goToDlg').isVisible(), false);
    assert.equal(await read(page, (m) => m.editor.playhead), 19.5);
    await context.close();
  });

  test('isTextEntry on real elements', async () => {
    const { page, context } = await editorWith({});
    const results = await page.evaluate(async () => {
      const { isTextEntry } = await import('./app/ui/text-entry.js');
      const host = document.createElement('div');
      host.innerHTML = `<input id="a"><input id="b" type="number"><input id="c" type="range"><input id="d" type="checkbox">
        <button id="e">x</button><input id="f" readonly><input id="g" disabled><select id="h"><option>1</option></select>
        <textarea id="i"></textarea><div id="j" contenteditable="true"><span id="k">x</span></div>
        <div role="textbox" id="l"><span id="m">x</span></div><input id="n" type="search"><input id="o" type="file"><div id="p"></div>`;
      document.body.appendChild(host);
      const out = {};
      for (const el of host.querySelectorAll('[id]')) out[el.id] = isTextEntry(el);
      out.text = isTextEntry(host.querySelector('#p').appendChild(document.createTextNode('t')));
      out.none = isTextEntry(null);
      host.remove();
      return out;
    });
    assert.deepEqual(results, {
      a: true, b: true, c: false, d: false, e: false, f: false, g: false, h: true, i: true, j: true, k: true, l: true, m: true, n: true, o: false, p: false, text: false, none: false,
    });
    await context.close();
  });

  test('a focused panel is outlined for 700 ms', async () => {
    const { page, context } = await editorWith({}, { clock: true });
    const outlined = (sel) => page.locator(sel).evaluate((el) => el.classList.contains('panel-focused'));
    await page.evaluate(async () => {
      document.body.classList.add('timeline-expanded');
      (await import('./app/timeline/panel-focus.js')).focusProjectPanel(3);
    });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'props');
    assert.equal(await page.evaluate(() => document.body.classList.contains('timeline-expanded')), false);
    assert.equal(await page.locator('#bottom').evaluate((el) => el.style.getPropertyValue('--bottom-h')), '280px');
    assert.equal(await outlined('#props'), true);
    await page.clock.runFor(699);
    assert.equal(await outlined('#props'), true);
    await page.clock.runFor(2);
    assert.equal(await outlined('#props'), false);
    await page.evaluate(async () => (await import('./app/timeline/panel-focus.js')).focusProjectPanel(4));
    assert.equal(await page.evaluate(() => document.activeElement.id), 'headers');
    await page.evaluate(async () => (await import('./app/timeline/panel-focus.js')).focusProjectPanel(7));
    assert.equal(await page.evaluate(() => document.activeElement.id), 'headers');
    await context.close();
  });
});

describe('tap tempo', () => {
  test('taps half a second apart on the page clock set 120 BPM once 1.5 s pass without a tap', async () => {
    const clips = [{ id: 'c1', trackId: 't0', sourceId: 's', startBeat: 0, offset: 0, length: 20, gain: 1 }];
    const { page, context } = await editorWith({ clips, selected: ['c1'] }, { clock: true });
    const tap = () => page.evaluate(async () => (await import('./app/library/beat-tools.js')).tapTempo());
    const bpm = () => read(page, (m) => m.editor.sources.get('s').bpm);
    await read(page, (m) => { m.editor.sources.get('s').bpm = 100; });
    for (let i = 0; i < 4; i++) {
      await tap();
      await page.clock.runFor(500);
    }
    await page.clock.runFor(999);
    assert.equal(await bpm(), 100, 'the series is still open');
    await page.clock.runFor(2);
    assert.equal(await bpm(), 120);
    assert.equal(await page.locator('#toast').textContent(), 'Tempo set to 120 BPM by tapping');
    // Taps that each end their series alone give no tempo and change nothing.
    await tap();
    await page.clock.runFor(2100);
    await tap();
    await page.clock.runFor(1600);
    assert.equal(await bpm(), 120);
    assert.equal(await undoDepth(page), 1);
    await context.close();
  });
});
