import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement, viewState } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

const close = (actual, expected, what, eps = 1e-6) => assert.ok(Math.abs(actual - expected) <= eps, `${what}: ${actual} is not ${expected}`);

const tracks = (count) => Array.from({ length: count }, (_, i) => ({ id: `t${i}`, color: '#4fb3ff' }));
const SONG = {
  tracks: tracks(12),
  sources: [{ id: 's', name: 'song.wav', seconds: 32, levels: [[0, 32, 0.5]] }],
  clips: [
    { id: 'c1', trackId: 't0', sourceId: 's', startBeat: 0, offset: 0, length: 32, gain: 1 },
    { id: 'c2', trackId: 't3', sourceId: 's', startBeat: 20, offset: 0, length: 4, gain: 1 },
  ],
};

async function editorWith(fixture, options = {}) {
  const editor = await openEditor(session, options);
  if (options.clock) await editor.page.clock.install();
  await editor.page.goto(session.url + 'index.html');
  await loadArrangement(editor.page, fixture);
  // An installed clock keeps running until paused; from here on time moves only when a test says.
  if (options.clock) await editor.page.clock.pauseAt(new Date(Date.now() + 60_000));
  const box = await editor.page.locator('#timeline').boundingBox();
  const size = await editor.page.evaluate(() => {
    const c = document.getElementById('timeline');
    return { width: c.clientWidth, height: c.clientHeight };
  });
  return { ...editor, box, size };
}

const resetView = (page, fields = {}) => page.evaluate(async (f) => {
  const { state } = await import('./app/arrange/model.js'); const { view } = await import('./app/ui/view.js');
  const { updateScrollExtent } = await import('./app/timeline/scroll-extent.js');
  for (const t of state.tracks) delete t.height;
  Object.assign(view, { pxPerBeat: 24, scrollX: 0, scrollY: 0, viewHistory: [], viewGroup: '', wheelHeightPending: 1 }, f);
  updateScrollExtent();
}, fields);

describe('navigating the timeline', () => {
  test('the wheel zooms at the mouse, scrolls with Ctrl, sizes tracks with Shift and scrolls on a sideways swipe', async () => {
    const { page, context, box, errors } = await editorWith(SONG);
    const cases = [
      // modifiers, deltaX, deltaY, expected view fields
      [[], 0, -100, { pxPerBeat: 24 * 1.15, scrollX: 12.5 * 24 * 1.15 - 300 }],
      [['Alt'], 0, 100, { pxPerBeat: 24 / 1.15, scrollX: 0 }],
      [['Control'], 0, 100, { scrollY: 100, pxPerBeat: 24 }],
      [['Control', 'Shift'], 0, 100, { scrollX: 100, scrollY: 0 }],
      // The spot under the mouse (50 px into the first track, give or take the pixel the mouse
      // lands on) stays under it.
      [['Shift'], 0, -100, { heights: Array(12).fill(120), scrollY: [(50 / 104) * 120 - 50, 0.16], pxPerBeat: 24 }],
      [[], 150, 10, { scrollX: 150, pxPerBeat: 24 }],
    ];
    for (const [keys, dx, dy, expected] of cases) {
      await resetView(page, keys.includes('Alt') ? { scrollX: 0 } : {});
      await page.mouse.move(box.x + 300, box.y + 50);
      for (const key of keys) await page.keyboard.down(key);
      await page.mouse.wheel(dx, dy);
      for (const key of keys) await page.keyboard.up(key);
      const got = await viewState(page);
      for (const [field, value] of Object.entries(expected)) {
        const what = `${keys.join('+') || 'plain'} wheel ${dx},${dy}: ${field}`;
        if (field === 'heights') assert.deepEqual(got[field], value, what);
        else if (Array.isArray(value)) close(got[field], value[0], what, value[1]);
        else close(got[field], value, what, 1e-9);
      }
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the range bar: the centre scrolls, an edge zooms, a press beside the thumb pages; the track bar scrolls rows', async () => {
    const { page, context, size } = await editorWith(SONG);
    await resetView(page);
    const bar = await page.locator('#hRange').boundingBox();
    const thumb = async () => page.locator('#hRangeThumb').boundingBox();
    const t0 = await thumb();
    const contentBeats = await page.evaluate(async () => {
      const { timelineWidth } = await import('./app/timeline/content-extent.js');
      const { view } = await import('./app/ui/view.js');
      return timelineWidth() / view.pxPerBeat;
    });
    const visBeats = size.width / 24;
    close(t0.width, Math.max(32, (bar.width * visBeats) / contentBeats), 'thumb width', 0.05);

    await page.mouse.move(t0.x + t0.width / 2, t0.y + 5);
    await page.mouse.down();
    await page.mouse.move(t0.x + t0.width / 2 + 100, t0.y + 5);
    await page.mouse.up();
    const panned = await viewState(page);
    close(panned.scrollX / 24, (100 / (bar.width - t0.width)) * (contentBeats - visBeats), 'centre drag start beat', 1e-6);
    assert.equal(panned.pxPerBeat, 24);

    const t1 = await thumb();
    const a = panned.scrollX / 24;
    await page.mouse.move(t1.x + t1.width - 3, t1.y + 5);
    await page.mouse.down();
    await page.mouse.move(t1.x + t1.width - 53, t1.y + 5);
    await page.mouse.up();
    const zoomed = await viewState(page);
    const b = a + visBeats - (50 / bar.width) * contentBeats;
    close(zoomed.pxPerBeat, size.width / (b - a), 'edge drag zoom', 1e-6);
    close(zoomed.scrollX / zoomed.pxPerBeat, a, 'the left end stays', 1e-6);

    const t2 = await thumb();
    await page.mouse.click(t2.x + t2.width + 20, t2.y + 5);
    close((await viewState(page)).scrollX, zoomed.scrollX + 0.8 * size.width, 'page right', 1e-6);

    const keyed = [];
    await resetView(page, { scrollX: 240 });
    for (const [part, key, modifiers] of [['rangePan', 'ArrowRight', ''], ['rangePan', 'ArrowRight', 'Control+'], ['rangeLeft', 'ArrowLeft', ''], ['rangeRight', 'ArrowRight', ''], ['rangePan', 'Home', '']]) {
      await page.focus('#' + part);
      await page.keyboard.press(modifiers + key);
      const { scrollX, pxPerBeat } = await viewState(page);
      keyed.push([part, key, +(scrollX / pxPerBeat).toFixed(6), +((scrollX + size.width) / pxPerBeat).toFixed(6)]);
    }
    const span = size.width / 24;
    const round = (v) => +v.toFixed(6);
    // Snap is one beat: a step is a beat, a bar with Ctrl.
    assert.deepEqual(keyed, [
      ['rangePan', 'ArrowRight', 11, round(11 + span)],
      ['rangePan', 'ArrowRight', 15, round(15 + span)],
      ['rangeLeft', 'ArrowLeft', 14, round(15 + span)],
      ['rangeRight', 'ArrowRight', 14, round(16 + span)],
      ['rangePan', 'Home', 0, round(2 + span)],
    ]);

    const scrolled = await page.evaluate(async () => {
      const bar = document.getElementById('vscroll');
      bar.scrollTop = 60;
      await new Promise((r) => bar.addEventListener('scroll', r, { once: true }));
      const { view } = await import('./app/ui/view.js');
      return { y: view.scrollY, scale: document.getElementById('timeline').clientHeight / bar.clientHeight, top: bar.scrollTop };
    });
    close(scrolled.y, scrolled.top * scrolled.scale, 'native track bar sets scrollY', 1e-9);
    await context.close();
  });

  test('a jump scrolls only when the cursor leaves the screen; keyboard zoom keeps an on-screen cursor still, else the middle', async () => {
    const { page, context, size, errors } = await editorWith(SONG);
    await resetView(page);
    await page.locator('#timeline').focus();
    const cursorX = () => page.evaluate(async () => {
      const { beatToX } = await import('./app/ui/geometry.js');
      return beatToX((await import('./app/arrange/model.js')).editor.playhead);
    });
    await page.keyboard.press('End');
    let v = await viewState(page);
    close(v.scrollX, 64 * 24 - 0.2 * size.width, 'the end of the song a fifth in from the left');
    await page.keyboard.press('ArrowLeft');
    assert.equal((await viewState(page)).scrollX, v.scrollX, 'a beat on screen does not scroll');
    await page.keyboard.press('Home');
    assert.equal((await viewState(page)).scrollX, 0);

    await page.evaluate(async () => { (await import('./app/arrange/model.js')).editor.playhead = 10; });
    const before = await cursorX();
    await page.keyboard.press('ArrowUp');
    v = await viewState(page);
    close(v.pxPerBeat, 24 * 1.4, 'zoomed in');
    close(await cursorX(), before, 'the cursor stays where it was on screen');

    await resetView(page, { scrollX: 40 * 24 });
    const middleBeat = (40 * 24 + size.width / 2) / 24;
    await page.keyboard.press('ArrowUp');
    v = await viewState(page);
    close((v.scrollX + size.width / 2) / v.pxPerBeat, middleBeat, 'with the cursor off screen the middle stays');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('each zoom button zooms one step a press, as the zoom keys do', async () => {
    const { page, context, errors } = await editorWith(SONG);
    for (const [button, factor] of [['#btnZoomIn', 1.4], ['#hZoomIn', 1.4], ['#btnZoomOut', 1 / 1.4], ['#hZoomOut', 1 / 1.4]]) {
      await resetView(page);
      await page.click(button);
      close((await viewState(page)).pxPerBeat, 24 * factor, button);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('fit commands, zoom limits and Back view', async () => {
    const { page, context, size } = await editorWith(SONG);
    await resetView(page);
    const click = (id) => page.click('#' + id);
    await click('fitSong');
    let v = await viewState(page);
    close(v.pxPerBeat, (size.width - 48) / 64, 'fit song');
    assert.equal(v.scrollX, 0);

    assert.ok(await page.locator('#fitSelection').isDisabled(), 'nothing to fit');
    await page.evaluate(async () => (await import('./app/timeline/scroll-zoom.js')).fitSelectedClips());
    assert.equal(await page.textContent('#toast'), 'Select clips first, then choose Selection');
    await page.evaluate(async () => {
      const { editor } = await import('./app/arrange/model.js');
      const { updateNavigation } = await import('./app/timeline/nav-toolbar.js');
      editor.selection.add('c2');
      updateNavigation();
    });
    await click('fitSelection');
    v = await viewState(page);
    close(v.pxPerBeat, (size.width - 48) / 8, 'fit selection');
    close(v.scrollX, 20 * v.pxPerBeat - 24, 'selection starts 24 px in');
    assert.equal(v.scrollY, Math.min(3 * 104, 12 * 104 + 24 - size.height), 'the selected clip\'s track at the top');

    // A window narrow enough that one beat across it stays within the zoom limit.
    await page.setViewportSize({ width: 800, height: 900 });
    const limits = await page.evaluate(async () => {
      const { setZoom, fitTimeRange, fitWholeSong } = await import('./app/timeline/scroll-zoom.js');
      const { state } = await import('./app/arrange/model.js'); const { view } = await import('./app/ui/view.js');
      const out = [];
      setZoom(600);
      setZoom(600 * 1.4);
      out.push(view.pxPerBeat);
      setZoom(0.01);
      out.push(view.pxPerBeat);
      setZoom(NaN);
      out.push(view.pxPerBeat);
      const width = document.getElementById('timeline').clientWidth;
      fitTimeRange(3, 3.2);
      out.push(view.pxPerBeat * 1 / (width - 48));
      const clips = state.clips;
      state.clips = [];
      fitWholeSong();
      out.push(view.pxPerBeat * 16 / (width - 48));
      state.clips = clips;
      return out;
    });
    assert.deepEqual(limits.slice(0, 3), [600, 0.02, 0.02]);
    close(limits[3], 1, 'a 0.2 beat range fits one beat');
    close(limits[4], 1, 'an empty arrangement fits four bars');

    const history = (await viewState(page)).history;
    for (let i = 0; i < history; i++) await click('backView');
    v = await viewState(page);
    assert.deepEqual([v.pxPerBeat, v.scrollX, v.scrollY], [24, 0, 0]);
    assert.ok(await page.locator('#backView').isDisabled());
    await context.close();
  });

  test('Fit tracks squeezes the library, then expands the timeline, and says when tracks stay at 48 px', async () => {
    const { page, context } = await editorWith({ tracks: tracks(30), sources: [], clips: [] }, { viewport: { width: 1200, height: 700 } });
    await page.click('#fitTracks');
    const result = await page.evaluate(async () => {
      const { state } = await import('./app/arrange/model.js');
      return {
        library: document.getElementById('bottom').style.getPropertyValue('--bottom-h'),
        expanded: document.body.classList.contains('timeline-expanded'),
        heights: [...new Set(state.tracks.map((t) => t.height))],
        toast: document.getElementById('toast').textContent,
        label: document.getElementById('trackHeightValue').textContent,
      };
    });
    assert.deepEqual(result, {
      library: '110px', expanded: true, heights: [48],
      toast: 'Tracks are at their smallest readable height. Scroll to see the remaining tracks, or Expand timeline for more room.',
      label: '48 px',
    });
    await page.click('#backView');
    const back = await page.evaluate(() => [document.getElementById('bottom').style.getPropertyValue('--bottom-h'), document.body.classList.contains('timeline-expanded')]);
    assert.deepEqual(back, ['', false]);
    await context.close();
  });

  test('the Zoom tool: a click zooms ×1.8 and returns the tool, Escape cancels a box, a box fills the view', async () => {
    const { page, context, box, size } = await editorWith(SONG);
    const toolAndZoom = () => page.evaluate(async () => {
      const { editor } = await import('./app/arrange/model.js'); const { view } = await import('./app/ui/view.js');
      return [editor.tool, view.pxPerBeat, document.body.classList.contains('timeline-zoom')];
    });
    await resetView(page);
    await page.click('#zoomBox');
    assert.deepEqual(await toolAndZoom(), ['zoom', 24, true]);
    await page.mouse.click(box.x + 240, box.y + 50);
    assert.deepEqual(await toolAndZoom(), ['select', 24 * 1.8, false]);
    close((await viewState(page)).scrollX, 10 * 24 * 1.8 - 240, 'click point kept');

    await resetView(page);
    await page.click('#zoomBox');
    await page.mouse.move(box.x + 100, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(box.x + 300, box.y + 120);
    assert.equal(await page.locator('#zoomMarquee').isVisible(), true);
    await page.keyboard.press('Escape');
    await page.mouse.up();
    assert.deepEqual(await toolAndZoom(), ['select', 24, false]);
    assert.equal(await page.locator('#zoomMarquee').isVisible(), false);

    await page.click('#zoomBox');
    await page.mouse.move(box.x + 240, box.y + 52);
    await page.mouse.down();
    await page.mouse.move(box.x + 480, box.y + 156);
    await page.mouse.up();
    const v = await viewState(page);
    close(v.pxPerBeat, (size.width - 48) / 10, 'box beats 10 .. 20 fill the width');
    const height = Math.round(104 * (size.height / 104));
    assert.deepEqual(v.heights, Array(12).fill(Math.min(360, height)));
    // Mouse positions land on whole pixels, so the box top is within a pixel of half way into track 1.
    close(v.scrollY, 0.5 * v.heights[0], 'the box top is at the top', v.heights[0] / 104);
    await context.close();
  });

  test('dragging a lane edge: 1 px changes nothing, 500 px stops at 360 px, one undo step', async () => {
    const { page, context, box } = await editorWith(SONG);
    const begin = () => page.evaluate(async () => {
      const { startTrackResize } = await import('./app/timeline/track-resize.js');
      startTrackResize(0, 300);
    });
    const undoDepth = () => page.evaluate(async () => (await import('./app/arrange/undo.js')).undoStack.length);
    const before = await undoDepth();
    await page.mouse.move(box.x + 50, 300);
    await begin();
    await page.mouse.move(box.x + 50, 301);
    await page.mouse.up();
    assert.deepEqual([(await viewState(page)).heights[0], await undoDepth()], [null, before]);
    await begin();
    await page.mouse.move(box.x + 50, 400, { steps: 5 });
    await page.mouse.move(box.x + 50, 800, { steps: 5 });
    await page.mouse.up();
    assert.deepEqual([(await viewState(page)).heights[0], await undoDepth()], [360, before + 1]);
    await context.close();
  });
});

describe('the frame loop', () => {
  // Counts whole timeline redraws: each starts by setting the canvas's pixel scale.
  const countDraws = () => {
    window.__draws = 0;

    const setTransform = CanvasRenderingContext2D.prototype.setTransform;
    CanvasRenderingContext2D.prototype.setTransform = function (...args) {
      if (this.canvas.id === 'timeline') window.__draws++;
      return setTransform.apply(this, args);
    };
  };

  test('draws once per frame however many changes came; idle, it asks for no frame; playing, it draws when the playhead moves', async () => {
    const { page, context, box } = await editorWith(SONG, { clock: true, initScript: countDraws });
    const draws = () => page.evaluate(() => window.__draws);
    await page.clock.runFor(100);
    const settled = await draws();
    await page.clock.runFor(500);
    assert.equal(await draws(), settled, 'an idle view is not redrawn');
    await page.mouse.move(box.x + 300, box.y + 50);
    for (let i = 0; i < 10; i++) await page.mouse.wheel(0, -20);
    assert.equal(await draws(), settled, 'wheel events draw nothing themselves');
    await page.clock.runFor(20);
    assert.equal(await draws(), settled + 1, 'ten wheel events, one redraw');
    // Counts animation frames (wrapped only now: the fake clock replaced the function at load).
    await page.evaluate(() => {
      window.__frames = 0;
      const request = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (fn) => request((t) => {
        window.__frames++;
        fn(t);
      });
    });
    await page.clock.runFor(1000);
    const frames = () => page.evaluate(() => window.__frames);
    assert.equal(await frames(), 0, 'a settled, stopped view asks for no frames');

    // Playing starts with a redraw, which wakes the loop; a playhead that stays put is not drawn
    // again, one that moves a pixel is.
    const before = await page.evaluate(async () => {
      const { editor } = await import('./app/arrange/model.js');
      const { redraw } = await import('./app/ui/view.js');
      editor.playing = true;
      redraw();
      return window.__draws;
    });
    await page.clock.runFor(1000);
    assert.ok((await frames()) > 30, 'frames run while playing');
    assert.equal((await draws()) - before, 1, 'a still playhead is drawn once');
    const moving = await page.evaluate(async () => {
      const { editor } = await import('./app/arrange/model.js');
      window.__mover = setInterval(() => (editor.playhead += 1), 100);
      return window.__draws;
    });
    await page.clock.runFor(1000);
    const moved = (await draws()) - moving;
    assert.ok(moved >= 9 && moved <= 11, `ten moves, ten redraws (${moved})`);
    await page.evaluate(async () => {
      const { editor } = await import('./app/arrange/model.js');
      clearInterval(window.__mover);
      editor.playing = false;
    });
    await page.clock.runFor(1000);
    const stopped = await frames();
    await page.clock.runFor(1000);
    assert.equal(await frames(), stopped, 'stopped, the loop goes to sleep');
    await context.close();
  });

  test('wheel zoom runs 100 ms apart are one Back view entry; 1 s apart are two', async () => {
    const { page, context, box } = await editorWith(SONG, { clock: true });
    await page.clock.runFor(50);
    await resetView(page);
    await page.mouse.move(box.x + 300, box.y + 50);
    for (let i = 0; i < 10; i++) {
      await page.mouse.wheel(0, -100);
      await page.clock.runFor(100);
    }
    assert.equal((await viewState(page)).history, 1);
    await page.clock.runFor(1000);
    await page.mouse.wheel(0, -100);
    assert.equal((await viewState(page)).history, 2);
    const same = await page.evaluate(async () => {
      const { rememberView } = await import('./app/timeline/view-history.js');
      const { view } = await import('./app/ui/view.js');
      rememberView();
      rememberView();
      const once = view.viewHistory.length;
      for (let i = 0; i < 50; i++) {
        view.scrollY = i;
        rememberView();
      }
      return [once, view.viewHistory.length, view.viewHistory[0].y];
    });
    assert.deepEqual(same, [3, 40, 10]);
    await context.close();
  });

  test('while playing with Follow on the view jumps at 92 % of the width, not during a drag; browsing turns Follow off', async () => {
    const { page, context, size } = await editorWith(SONG, { clock: true });
    await page.clock.runFor(50);
    const step = (beat, fields = {}) => page.evaluate(async ([b, f]) => {
      const { editor } = await import('./app/arrange/model.js'); const { view } = await import('./app/ui/view.js');
      // Playing with nothing scheduled, the beat heard is the playhead.
      editor.playhead = b;
      editor.playing = true;
      Object.assign(view, f);
    }, [beat, fields]);
    await resetView(page);
    const edge = (0.92 * size.width) / 24;
    await step(edge - 0.5);
    await page.clock.runFor(20);
    assert.equal((await viewState(page)).scrollX, 0, 'before 92 % nothing moves');
    await step(edge + 0.5, { drag: { type: 'move' } });
    await page.clock.runFor(20);
    assert.equal((await viewState(page)).scrollX, 0, 'no jump while dragging');
    await step(edge + 0.5, { drag: null });
    await page.clock.runFor(20);
    close((await viewState(page)).scrollX, (edge + 0.5) * 24 - 0.08 * size.width, 'the playhead at 8 %');
    const follow = await page.evaluate(async () => {
      const { browseTimeline } = await import('./app/timeline/scroll-zoom.js');
      const { view } = await import('./app/ui/view.js');
      browseTimeline(50);
      return [view.followPlayhead, document.getElementById('navFollow').checked];
    });
    assert.deepEqual(follow, [false, false]);
    await context.close();
  });
});
