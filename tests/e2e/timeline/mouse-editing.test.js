import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement, untilDrawn } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

// 120 BPM at 24 px a beat: a second of an unmatched file is two beats, 48 px. Rows are 80 px.
const H = 80;
const track = (id, extra = {}) => ({ id, name: id, color: '#4fb3ff', height: H, ...extra });
const clip = (id, trackId, startBeat, seconds, extra = {}) => ({ id, trackId, sourceId: 's', startBeat, offset: 0, length: seconds, gain: 1, ...extra });
const SOURCES = [
  { id: 's', name: 'song.wav', seconds: 120, duration: 120, bpm: 120, beatmatch: false, levels: [[0, 120, 0.4]] },
  { id: 'loop', name: 'beat loop.wav', seconds: 8, duration: 8, bpm: 120, beatmatch: true, firstBeat: 0, loopKind: 'acid', levels: [[0, 8, 0.4]] },
];

async function editorWith(fixture) {
  const editor = await openEditor(session);
  await editor.page.goto(session.url + 'index.html');
  await loadArrangement(editor.page, { sources: SOURCES, ...fixture });
  await untilDrawn(editor.page);
  const box = await editor.page.locator('#timeline').boundingBox();
  const at = (x, y) => [box.x + x, box.y + y];
  return { ...editor, box, at };
}

const read = (page, fn, arg) => page.evaluate(async ([src, a]) => {
  const m = await import('./app/arrange/model.js');
  const u = await import('./app/arrange/undo.js');
  const t = await import('./app/arrange/source-timing.js');
  return new Function('m', 'u', 't', 'a', `return (${src})(m, u, t, a);`)(m, u, t, a);
}, [fn.toString(), arg]);
const clipsOf = (page) => read(page, (m) => m.state.clips.map((c) => ({ id: c.id, start: c.startBeat, track: c.trackId, length: c.length, group: c.group ?? null })));
const undoDepth = (page) => read(page, (m, u) => u.undoStack.length);
const selection = (page) => read(page, (m) => [...m.editor.selection].sort());
const setEditor = (page, fields) => read(page, (m, u, t, f) => { Object.assign(m.editor, f); }, fields);

async function drag(page, from, to, { keys = [], steps = 6, during } = {}) {
  await page.mouse.move(...from);
  for (const k of keys) await page.keyboard.down(k);
  await page.mouse.down();
  await page.mouse.move(...to, { steps });
  if (during) await during();
  await page.mouse.up();
  for (const k of keys) await page.keyboard.up(k);
}

describe('mouse editing on the timeline', () => {
  test('hit zones by priority at chosen pixels, with the hover cursor of each', async () => {
    // c1 spans x 96..480 on row 0; c2 (a gain point at 4 beats in) 96..480 on row 1; c3 20 px, c4 16 px on row 2;
    // c5 and c6 overlap on row 2, c6 later in the list.
    const { page, context, at, errors } = await editorWith({
      tracks: [track('t0'), track('t1'), track('t2')],
      clips: [clip('c1', 't0', 4, 8), clip('c2', 't1', 4, 8, { gainPts: [{ r: 4, v: 1 }] }), clip('c3', 't2', 2, 20 / 48), clip('c4', 't2', 6, 16 / 48),
        clip('c5', 't2', 10, 4), clip('c6', 't2', 12, 4)],
    });
    const lineY = await page.evaluate(async () => (await import('./app/arrange/lines.js')).gainLineY(0, 1, 80));
    const cases = [
      // x, y, clip, zone, cursor
      [101, 10, 'c1', 'fadein', 'ne-resize'],
      [475, 10, 'c1', 'fadeout', 'nw-resize'],
      [101, 60, 'c1', 'left', 'ew-resize'],
      [476, 60, 'c1', 'right', 'ew-resize'],
      [250, lineY + 2, 'c1', 'gain', 'ns-resize'],
      [250, 65, 'c1', 'body', 'grab'],
      [96 + 4 * 24 + 3, H + lineY + 3, 'c2', 'gainpt', 'move'],
      [2 * 24 + 2, 2 * H + 60, 'c3', 'body', 'grab'],
      [6 * 24 + 2, 2 * H + 8, 'c4', 'body', 'grab'],
      [14 * 24, 2 * H + 60, 'c6', 'body', 'grab'],
      [700, 60, null, null, 'default'],
    ];
    for (const [x, y, id, zone, cursor] of cases) {
      await page.mouse.move(...at(x, y));
      const hit = await page.evaluate(async ([hx, hy]) => {
        const h = (await import('./app/timeline/hit-test.js')).hitTest(hx, hy);
        return h && { id: h.clip.id, zone: h.zone };
      }, [x, y]);
      assert.deepEqual(hit, id && { id, zone }, `zone at ${x},${y}`);
      assert.equal(await page.locator('#timeline').evaluate((el) => el.style.cursor), cursor, `cursor at ${x},${y}`);
    }
    assert.equal(await page.locator('#gainTip').isVisible(), false, 'no tooltip off the lines');
    await page.mouse.move(...at(250, lineY + 2));
    assert.equal(await page.locator('#gainTip').textContent(), 'Gain: 0.0 dB · double-click to add a point');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('magnetic snapping with Snap off, lost when Alt is pressed during the drag; a plain click takes no step', async () => {
    const { page, context, at } = await editorWith({
      tracks: [track('t0'), track('t1')],
      clips: [clip('a', 't0', 10, 2), clip('b', 't1', 30, 2)],
    });
    await setEditor(page, { snapMode: 'off' });
    await page.mouse.click(...at(30 * 24 + 20, H + 50));
    assert.equal(await undoDepth(page), 0, 'a plain click takes no undo step');
    // b's start to 14.2 beats: 5 px from a's end at 14
    await drag(page, at(30 * 24 + 20, H + 50), at(14.2 * 24 + 20, H + 50));
    let b = (await clipsOf(page)).find((c) => c.id === 'b');
    assert.equal(b.start, 14, 'pulled onto the other clip\'s end');
    assert.equal(await undoDepth(page), 1, 'one undo step for the drag');
    await drag(page, at(14 * 24 + 20, H + 50), at(20.2 * 24 + 20, H + 50), {
      during: async () => {
        await page.keyboard.down('Alt');
        await page.mouse.move(...at(14.25 * 24 + 20, H + 50), { steps: 2 });
      },
    });
    await page.keyboard.up('Alt');
    b = (await clipsOf(page)).find((c) => c.id === 'b');
    assert.ok(Math.abs(b.start - 14.25) < 0.05, `with Alt the magnet lets go: ${b.start}`);
    assert.equal((await clipsOf(page)).length, 2, 'Alt pressed during the drag copies nothing');
    await context.close();
  });

  test('copy drags: Ctrl copies and moves the copy; Alt copies and keeps snapping', async () => {
    const { page, context, at } = await editorWith({ tracks: [track('t0'), track('t1')], clips: [clip('a', 't0', 4, 2)] });
    await drag(page, at(4 * 24 + 20, 50), at(10.3 * 24 + 20, 50), { keys: ['Control'] });
    let clips = await clipsOf(page);
    assert.equal(clips.length, 2);
    assert.deepEqual([clips[0].id, clips[0].start], ['a', 4], 'the original stays');
    assert.equal(clips[1].start, 10, 'the copy moved and snapped to the beat');
    assert.deepEqual(await selection(page), [clips[1].id]);
    await drag(page, at(4 * 24 + 20, 50), at(16.2 * 24 + 20, H + 50), { keys: ['Alt'] });
    clips = await clipsOf(page);
    assert.equal(clips.length, 3);
    assert.deepEqual([clips[2].start, clips[2].track], [16, 't1'], 'an Alt copy still snaps');
    await context.close();
  });

  test('dragging below the last track adds one track, back up removes it, undo removes move and track', async () => {
    const { page, context, at } = await editorWith({ tracks: [track('t0'), track('t1')], clips: [clip('a', 't1', 4, 2), clip('m', 't0', 20, 2, { sourceId: 'gone' })] });
    const tracks = () => read(page, (m) => m.state.tracks.map((t) => t.name));
    await page.mouse.move(...at(4 * 24 + 20, H + 40));
    await page.mouse.down();
    await page.mouse.move(...at(4 * 24 + 20, 2 * H + 40), { steps: 4 });
    assert.deepEqual(await tracks(), ['t0', 't1', 'song']);
    await page.mouse.move(...at(4 * 24 + 20, 5 * H), { steps: 4 });
    assert.equal((await tracks()).length, 3, 'at most one row past the tracks that existed');
    await page.mouse.move(...at(4 * 24 + 20, H + 40), { steps: 4 });
    assert.deepEqual(await tracks(), ['t0', 't1'], 'gone again when no longer needed');
    await page.mouse.move(...at(8 * 24 + 20, 2 * H + 40), { steps: 4 });
    await page.mouse.up();
    assert.deepEqual(await tracks(), ['t0', 't1', 'song']);
    assert.equal(await undoDepth(page), 1);
    await read(page, (m, u) => u.undo());
    assert.deepEqual(await tracks(), ['t0', 't1']);
    assert.deepEqual((await clipsOf(page)).find((c) => c.id === 'a'), { id: 'a', start: 4, track: 't1', length: 2, group: null });
    // a clip whose file is missing gets a default track name
    await drag(page, at(20 * 24 + 20, 40), at(20 * 24 + 20, 2 * H + 40));
    assert.deepEqual(await tracks(), ['t0', 't1', 'Track 3']);
    await context.close();
  });

  test('undo waits while a drag is under way; losing the window focus ends the drag with its one step', async () => {
    const { page, context, at } = await editorWith({ tracks: [track('t0')], clips: [clip('a', 't0', 4, 2)] });
    await page.mouse.move(...at(4 * 24 + 20, 50));
    await page.mouse.down();
    await page.mouse.move(...at(9 * 24 + 20, 50), { steps: 4 });
    await read(page, (m, u) => u.undo());
    assert.equal((await clipsOf(page))[0].start, 9, 'undo is ignored halfway through');
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    assert.equal(await page.evaluate(async () => (await import('./app/ui/view.js')).view.drag), null, 'the drag has ended');
    await page.mouse.move(...at(15 * 24 + 20, 50), { steps: 2 });
    await page.mouse.up();
    assert.equal((await clipsOf(page))[0].start, 9, 'the mouse no longer moves the clip');
    assert.equal(await undoDepth(page), 1);
    await read(page, (m, u) => u.undo());
    assert.equal((await clipsOf(page))[0].start, 4);
    await context.close();
  });

  test('trims keep the music in place; a silent clip\'s point still drags; a double-click adds a point without moving the line', async () => {
    const { page, context, at } = await editorWith({
      tracks: [track('t0'), track('t1'), track('t2')],
      clips: [clip('a', 't0', 4, 4, { gainPts: [{ r: 2, v: 0.5 }] }), clip('b', 't1', 4, 4, { gain: 0, gainPts: [{ r: 1, v: 1 }, { r: 3, v: 1 }] }), clip('c', 't2', 4, 4)],
    });
    const full = (id) => read(page, (m, u, t, i) => m.state.clips.find((c) => c.id === i), id);
    await drag(page, at(4 * 24 + 3, 60), at(1 * 24, 60));
    assert.deepEqual([(await full('a')).startBeat, (await full('a')).offset], [4, 0], 'stops where the file begins');
    await drag(page, at(4 * 24 + 3, 60), at(6 * 24 + 3, 60));
    const a = await full('a');
    assert.deepEqual([a.startBeat, a.offset, a.length, a.gainPts], [6, 1, 3, [{ r: 0, v: 0.5 }]], 'the end stays, the point keeps its beat');
    const ys = await page.evaluate(async () => { const l = await import('./app/arrange/lines.js'); return [l.gainLineY(80, 0, 80), l.gainLineY(80, 1, 80), l.gainLineY(160, 1, 80)]; });
    await drag(page, at(5 * 24, ys[0]), at(5 * 24, ys[1]));
    const b = await full('b');
    assert.equal(b.gain, 1, 'the gain moved into the points');
    assert.deepEqual(b.gainPts, [{ r: 1, v: 1 }, { r: 3, v: 0 }]);
    await page.mouse.dblclick(...at(8 * 24, ys[2]));
    const c = await full('c');
    assert.deepEqual([c.gain, c.gainPts], [1, [{ r: 4, v: 1 }]]);
    await context.close();
  });

  test('a track header drag: nothing below 6 px, then the drop line and the move', async () => {
    const { page, context } = await editorWith({ tracks: [track('t0'), track('t1'), track('t2')], clips: [] });
    const headers = await page.locator('#headers').boundingBox();
    const press = async (y) => {
      await page.mouse.move(headers.x + 40, headers.y + y);
      await page.mouse.down();
      await page.evaluate(async (cy) => {
        const { state } = await import('./app/arrange/model.js');
        (await import('./app/timeline/track-move.js')).startTrackMove(state.tracks[0], cy);
      }, headers.y + y);
    };
    const order = () => read(page, (m) => m.state.tracks.map((t) => t.id));
    await press(40);
    await page.mouse.move(headers.x + 40, headers.y + 45);
    await page.mouse.up();
    assert.deepEqual(await order(), ['t0', 't1', 't2']);
    assert.equal(await undoDepth(page), 0);
    await press(40);
    await page.mouse.move(headers.x + 40, headers.y + 2 * H + 50, { steps: 4 });
    const line = page.locator('#trackDropLine');
    assert.equal(await line.isVisible(), true);
    assert.equal(Math.round((await line.boundingBox()).y - headers.y), 3 * H - 1, 'one pixel above the insertion row');
    await page.mouse.up();
    assert.equal(await line.isVisible(), false);
    assert.deepEqual(await order(), ['t1', 't2', 't0']);
    assert.equal(await undoDepth(page), 1);
    await context.close();
  });

  test('right-edge repeats: Shift on a plain clip, none needed for a loop file; dragging back removes them', async () => {
    const { page, context, at } = await editorWith({
      tracks: [track('t0'), track('t1')],
      clips: [clip('bar', 't0', 0, 2), { id: 'lp', trackId: 't1', sourceId: 'loop', startBeat: 0, offset: 0, length: 2, gain: 1 }],
    });
    await drag(page, at(4 * 24 - 3, 60), at(16 * 24, 60), { keys: ['Shift'] });
    let clips = await clipsOf(page);
    const repeats = clips.filter((c) => c.track === 't0');
    assert.deepEqual(repeats.map((c) => c.start), [0, 4, 8, 12]);
    assert.equal(new Set(repeats.map((c) => c.group)).size, 1, 'grouped');
    assert.ok(repeats[0].group);
    assert.equal(await page.locator('#toast').textContent(), 'Repeated 3 more times — grouped, so they move together');
    assert.equal(await undoDepth(page), 1);
    // the loop file repeats its whole rest (8 s = 16 beats) without Shift, and back again
    await page.mouse.move(...at(4 * 24 - 3, H + 60));
    await page.mouse.down();
    await page.mouse.move(...at(40 * 24, H + 60), { steps: 4 });
    clips = await clipsOf(page);
    assert.deepEqual(clips.filter((c) => c.track === 't1').map((c) => c.start), [0, 16, 32]);
    await page.mouse.move(...at(10 * 24, H + 60), { steps: 4 });
    clips = await clipsOf(page);
    assert.deepEqual(clips.filter((c) => c.track === 't1').map((c) => [c.start, c.length]), [[0, 5]], 'no repeats, the length follows the mouse');
    await page.mouse.up();
    await context.close();
  });

  test('a repeat drag that grows, shrinks and grows again lays whole repeats and cuts only the last; one undo step takes them all back', async () => {
    const { page, context, at } = await editorWith({ tracks: [track('t0')], clips: [clip('bar', 't0', 0, 2)] });
    const whole = (page) => read(page, (m) => JSON.parse(JSON.stringify(m.state.clips)));
    const before = await whole(page);
    const spans = async () => (await clipsOf(page)).map((c) => [c.start, c.length]);
    await page.mouse.move(...at(4 * 24 - 3, 60));
    await page.keyboard.down('Shift');
    await page.mouse.down();
    // 4-beat repeats of a 2 s clip; a target between whole repeats cuts the last one there
    await page.mouse.move(...at(30 * 24, 60), { steps: 8 });
    assert.deepEqual(await spans(), [[0, 2], [4, 2], [8, 2], [12, 2], [16, 2], [20, 2], [24, 2], [28, 1]]);
    await page.mouse.move(...at(13 * 24, 60), { steps: 5 });
    assert.deepEqual(await spans(), [[0, 2], [4, 2], [8, 2], [12, 0.5]]);
    await page.mouse.move(...at(21 * 24, 60), { steps: 3 });
    assert.deepEqual(await spans(), [[0, 2], [4, 2], [8, 2], [12, 2], [16, 2], [20, 0.5]], 'the repeat cut before is whole again');
    await page.mouse.up();
    await page.keyboard.up('Shift');
    const after = await whole(page);
    assert.equal(new Set(after.map((c) => c.id)).size, 6, 'every repeat is a clip of its own');
    assert.equal(new Set(after.map((c) => c.group)).size, 1, 'grouped');
    assert.equal(await undoDepth(page), 1);
    await read(page, (m, u) => u.undo());
    assert.deepEqual(await whole(page), before);
    await read(page, (m, u) => u.redo());
    assert.deepEqual(await whole(page), after);
    await context.close();
  });

  test('a box selects every overlapping clip of the rows it covers with whole groups; Shift keeps the selection', async () => {
    const { page, context, at } = await editorWith({
      tracks: [track('t0'), track('t1'), track('t2')],
      clips: [clip('a', 't0', 4, 2), clip('b', 't1', 10, 2, { group: 'g' }), clip('c', 't2', 30, 2, { group: 'g' }), clip('d', 't2', 4, 2)],
    });
    await drag(page, at(2 * 24, 20), at(11 * 24, H + 40));
    assert.deepEqual(await selection(page), ['a', 'b', 'c']);
    await drag(page, at(2 * 24, 2 * H + 20), at(3.5 * 24, 2 * H + 60), { keys: ['Shift'] });
    assert.deepEqual(await selection(page), ['a', 'b', 'c'], 'an empty Shift box keeps what was selected');
    await page.mouse.click(...at(36 * 24, 20));
    assert.deepEqual(await selection(page), [], 'a click on empty space clears it');
    assert.equal(await undoDepth(page), 0);
    await context.close();
  });

  test('the Split tool cuts at the snapped beat and selects the left piece; an edge click takes no step', async () => {
    const { page, context, at } = await editorWith({ tracks: [track('t0')], clips: [clip('a', 't0', 4, 4)] });
    await page.locator('#toolSplit').click();
    assert.equal(await page.locator('#toolSplit').evaluate((el) => el.classList.contains('on')), true);
    await page.mouse.move(...at(7.2 * 24, 50));
    assert.equal(await page.locator('#timeline').evaluate((el) => el.style.cursor), 'crosshair');
    await page.mouse.click(...at(7.2 * 24, 50));
    const clips = await clipsOf(page);
    assert.deepEqual(clips.map((c) => [c.id, c.start, c.length]), [['a', 4, 1.5], [clips[1].id, 7, 2.5]]);
    assert.deepEqual(await selection(page), ['a']);
    assert.equal(await undoDepth(page), 1);
    await page.mouse.click(...at(7 * 24 + 2, 50));
    assert.equal(await undoDepth(page), 1, 'a click that would cut on an edge takes no step');
    await context.close();
  });
});
