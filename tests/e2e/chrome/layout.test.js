// The frame as it shows at the default window size and at the minimum one: no text runs into
// other text or is cut by its box, canvas labels included; the transport bar keeps still when a
// time selection comes and goes; and over every window and text size the top bar wraps with
// every control in sight and the lanes keep two default tracks' height, the library giving way.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement, untilDrawn } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

const FIXTURE = {
  tracks: [{ id: 't1', name: 'Drums', color: '#e8913a', volume: 1, pan: 0, fx: null },
    { id: 't2', name: 'Vocals', color: '#4fb3ff', volume: 0.8, pan: 0.3, fx: null }],
  clips: [{ id: 'c1', trackId: 't1', sourceId: 's1', startBeat: 0, offset: 0, length: 8, gain: 1 },
    { id: 'c2', trackId: 't2', sourceId: 's1', startBeat: 4, offset: 0, length: 8, gain: 1 }],
  sources: [{ id: 's1', name: 'Song.wav', seconds: 10, bpm: 120, levels: [[0, 10, 0.6]] }],
  selected: ['c1'],
};

// Records the text every canvas draws, as boxes in the canvas's device pixels (through the
// context's transform).
const RECORD_CANVAS_TEXT = `(() => {
  const drawn = new Map();
  window.canvasTexts = drawn;
  const fill = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (text, x, y, ...rest) {
    const m = this.measureText(text);
    const left = this.textAlign === 'center' ? x - m.width / 2 : this.textAlign === 'right' || this.textAlign === 'end' ? x - m.width : x;
    const t = this.getTransform();
    const at = (px, py) => [t.a * px + t.c * py + t.e, t.b * px + t.d * py + t.f];
    const [x0, y0] = at(left, y - m.actualBoundingBoxAscent);
    const [x1, y1] = at(left + m.width, y + m.actualBoundingBoxDescent);
    if (!drawn.has(this.canvas)) drawn.set(this.canvas, []);
    drawn.get(this.canvas).push({ text: String(text), x0, x1, y0, y1 });
    return fill.call(this, text, x, y, ...rest);
  };
})();`;

async function openFrame(viewport) {
  const editor = await openEditor(session, { viewport, initScript: RECORD_CANVAS_TEXT });
  await editor.page.goto(session.url + 'index.html');
  await loadArrangement(editor.page, FIXTURE);
  await editor.page.evaluate(async () => { (await import('./app/mixer/track-headers.js')).renderHeaders(); });
  return editor;
}

// Every text of the visible frame as boxes: `overlaps` pairs of texts that run into each other,
// `cut` texts that an element hiding its overflow cuts (a designed ellipsis aside).
function textProblems(page) {
  return page.evaluate(async () => {
    const { redraw, view } = await import('./app/ui/view.js');
    for (const list of window.canvasTexts.values()) list.length = 0;
    redraw();
    while (view.dirty) await new Promise((r) => requestAnimationFrame(r));
    const meets = (a, b) => Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0) > 0.5 && Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0) > 0.5;
    const texts = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const owner = node.parentElement;
      if (!node.textContent.trim() || !owner.checkVisibility({ visibilityProperty: true, opacityProperty: true })) continue;
      if (owner.closest('.modal, #help, #toast, select, option, script, style')) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const r of range.getClientRects()) {
        if (r.width && r.height) texts.push({ owner, text: node.textContent.trim(), x0: r.left, x1: r.right, y0: r.top, y1: r.bottom });
      }
    }
    const overlaps = [];
    texts.forEach((a, i) => texts.slice(i + 1).forEach((b) => {
      if (a.owner !== b.owner && meets(a, b)) overlaps.push(`${a.text} / ${b.text}`);
    }));
    const cut = [];
    for (const t of texts) {
      for (let box = t.owner; box && box !== document.body; box = box.parentElement) {
        const style = getComputedStyle(box);
        if (style.textOverflow === 'ellipsis') break;
        // Only a box that hides its overflow cuts; a scrolling one brings its text into view.
        if ([style.overflowX, style.overflowY].some((o) => o === 'auto' || o === 'scroll')) break;
        if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
        const r = box.getBoundingClientRect();
        if (t.x0 < r.left - 0.5 || t.x1 > r.right + 0.5 || t.y0 < r.top - 0.5 || t.y1 > r.bottom + 0.5) {
          cut.push(`${t.text} in #${box.id || box.className}`);
          break;
        }
      }
    }
    for (const [canvas, drawn] of window.canvasTexts) {
      const unique = [...new Map(drawn.map((d) => [`${d.text}@${d.x0},${d.y0}`, d])).values()];
      unique.forEach((a, i) => unique.slice(i + 1).forEach((b) => {
        if (meets(a, b)) overlaps.push(`${canvas.id || canvas.className || 'canvas'}: ${a.text} / ${b.text}`);
      }));
    }
    return { overlaps, cut };
  });
}

const recTop = (page) => page.evaluate(() => document.getElementById('btnRec').getBoundingClientRect().top);

describe('the frame at the default and the minimum window size', () => {
  for (const viewport of [{ width: 1440, height: 900 }, { width: 1000, height: 640 }]) {
    test(`${viewport.width} × ${viewport.height}: no text overlaps or is cut; a selection leaves the transport bar still`, async () => {
      const { page, context } = await openFrame(viewport);
      assert.deepEqual(await textProblems(page), { overlaps: [], cut: [] });
      const before = await recTop(page);
      await page.evaluate(async () => {
        const { editor } = await import('./app/arrange/model.js');
        Object.assign(editor.timeSelection, { start: 2, end: 6.5 });
        (await import('./app/timeline/nav-toolbar.js')).updateNavigation();
      });
      await untilDrawn(page);
      assert.match(await page.textContent('#timeSelectionStatus'), /^Selection /);
      assert.equal(await recTop(page), before, 'Rec stays where it was');
      assert.deepEqual(await textProblems(page), { overlaps: [], cut: [] }, 'with the selection shown');
      await page.evaluate(async () => {
        const { editor } = await import('./app/arrange/model.js');
        Object.assign(editor.timeSelection, { start: 0, end: 0 });
        (await import('./app/timeline/nav-toolbar.js')).updateNavigation();
      });
      await untilDrawn(page);
      assert.equal(await recTop(page), before);
      await context.close();
    });
  }
});

// The web view's page zoom shows the page in fewer page pixels: a browser window of the
// window's size over the zoom, drawn at the zoom.
const TEXT_SIZES = [1, 1.15, 1.3, 1.5];
const WINDOWS = [[1000, 640], [1000, 760], [1100, 700], [1366, 700], [1366, 768], [1440, 900], [1920, 1080]];

test('at every window and text size the top bar wraps with every control in sight; the lanes keep two default tracks\' height until the library has given way', async () => {
  for (const zoom of TEXT_SIZES) {
    const { page, context } = await openEditor(session, {
      viewport: { width: Math.floor(1000 / zoom), height: Math.floor(640 / zoom) }, deviceScaleFactor: zoom,
      initScript: 'window.__SHELL__ = { webview: { getCurrent: () => ({ setZoom: async () => {} }) } };',
    });
    await page.goto(session.url + 'index.html');
    await loadArrangement(page, FIXTURE);
    await page.evaluate(async (z) => (await import('./app/chrome/text-size.js')).setTextZoom(z, false), zoom);
    for (const [width, height] of WINDOWS) {
      await page.setViewportSize({ width: Math.floor(width / zoom), height: Math.floor(height / zoom) });
      const frame = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const bar = document.getElementById('transport');
        const edges = bar.getBoundingClientRect();
        const outside = [...bar.querySelectorAll('button, input, select, #clockTime')].filter((control) => {
          const r = control.getBoundingClientRect();
          return r.width && (r.left < edges.left - 0.5 || r.right > edges.right + 0.5 || r.bottom > edges.bottom + 0.5);
        });
        return { lanes: box('laneWrap').height, arranger: box('arranger').height, library: box('bottom').height,
          bottom: box('bottom').bottom, rec: box('btnRec').bottom, page: innerHeight,
          outside: outside.map((control) => control.id || control.textContent), scrolls: bar.scrollWidth > bar.clientWidth };
      });
      const where = `${width} × ${height} at ${zoom * 100} %`;
      assert.deepEqual([frame.outside, frame.scrolls], [[], false], `${where}: the top bar shows every control`);
      // Two tracks of 104 page pixels at the normal size, the same 208 pixels on screen at any,
      // unless the library is gone already; then the arranger keeps at least 120 pixels.
      assert.ok(frame.lanes * zoom >= 2 * 104 - 1 || (frame.library === 0 && frame.arranger >= 120), `${where}: lanes ${frame.lanes}`);
      assert.ok(frame.bottom <= frame.page + 0.5 && frame.rec <= frame.page, `${where}: the frame fits the window`);
    }
    await context.close();
  }
});
