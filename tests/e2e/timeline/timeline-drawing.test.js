import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement, untilDrawn, untilStarted } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

const hex = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
const over = (color, under, alpha) => color.map((c, i) => Math.round(alpha * c + (1 - alpha) * under[i]));
const BG = hex('#16181d');
const LANE0 = hex('#1b1e25');
const LANE1 = hex('#191c22');
const BLUE = hex('#4fb3ff');
const ORANGE = hex('#ff8a4f');

// At 20 px per beat and 120 BPM a second is 40 px; the lanes are 104 px from the top.
const FIXTURE = {
  tracks: [{ id: 't1', color: '#4fb3ff' }, { id: 't2', color: '#ff8a4f' }, { id: 't3', color: '#7ddc6f' }],
  sources: [
    { id: 'loud', name: 'drums.wav', seconds: 8, levels: [[0, 8, 0.2], [1, 1.25, 1]] },
    { id: 'gone', name: 'vocal.wav', seconds: 8, missing: true, noPeaks: true },
  ],
  clips: [
    { id: 'c1', trackId: 't1', sourceId: 'loud', startBeat: 2, offset: 0, length: 4, gain: 1, group: 'g1' },
    { id: 'c2', trackId: 't1', sourceId: 'loud', startBeat: 12, offset: 0, length: 4, gain: 1 },
    { id: 'c3', trackId: 't2', sourceId: 'loud', startBeat: 2, offset: 0, length: 4, gain: 1 },
    { id: 'c4', trackId: 't3', sourceId: 'gone', startBeat: 2, offset: 0, length: 4, gain: 1 },
  ],
  markers: [{ id: 'm1', beat: 16, name: 'Chorus' }],
  regions: [{ id: 'r1', beat: 4, endBeat: 12, name: 'Verse' }],
  selected: ['c2'],
  view: { pxPerBeat: 20 },
};

async function drawn(fixture, { deviceScaleFactor = 1, extra = {} } = {}) {
  const context = await session.browser.newContext({ viewport: { width: 1440, height: 900 }, deviceScaleFactor });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(session.url + 'index.html');
  await loadArrangement(page, fixture);
  await page.evaluate(async (fields) => {
    const { editor } = await import('./app/arrange/model.js');
    Object.assign(editor, { playhead: 30, loop: { on: true, start: 48, end: 56 }, timeSelection: { anchor: null, start: 40, end: 44 } }, fields);
  }, extra);
  await untilDrawn(page);
  // Colour of a logical pixel of a canvas.
  const pixel = (id, x, y) => page.evaluate(([id, x, y]) => {
    const canvas = document.getElementById(id);
    const ratio = canvas.width / canvas.clientWidth;
    return [...canvas.getContext('2d').getImageData(Math.floor(x * ratio), Math.floor(y * ratio), 1, 1).data.slice(0, 3)];
  }, [id, x, y]);
  return { context, page, errors, pixel };
}

const near = (actual, expected, what, tolerance = 2) =>
  assert.ok(actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance), `${what}: ${actual} is not ${expected}`);

describe('the timeline drawn from a known arrangement', () => {
  test('lanes, grid, clips, waveform, lines and cursor at chosen pixels', async () => {
    const { context, pixel, errors } = await drawn(FIXTURE);
    const body = over(BLUE, LANE0, 0.22);
    const strip = over(BLUE, body, 0.75);
    const wave = over(BLUE, body, 0.95);
    const cases = [
      ['lane 1 between grid lines', 215, 60, LANE0],
      ['lane 2 between grid lines', 305, 150, LANE1],
      ['below the last lane, on a bar line: no grid', 80, 315, BG],
      ['bar line inside a lane', 560, 50, over([255, 255, 255], LANE0, 0.13)],
      ['title strip of an unselected clip', 195, 10, strip],
      ['title strip of the selected clip', 370, 10, BLUE],
      ['fade handle of the selected clip', 396, 8, [255, 255, 255]],
      ['no fade handle on an unselected clip', 196, 8, strip],
      ['outline of the selected clip', 240, 60, [255, 255, 255]],
      ['the loud bin reaches far from the centre line', 84, 28, wave],
      ['a quiet column stays near the centre line', 155, 28, body],
      ['a quiet column at the centre line', 155, 62, wave],
      // the group's own colour: hsl(2, 85%, 62%) for "g1"
      ['group stripe along the bottom', 100, 96, [240, 81, 76]],
      ['no stripe on an ungrouped clip', 305, 96, over(BLUE, LANE0, 0.36)],
      ['cursor', 600, 315, hex('#ff5f6d')],
      ['marker line (dash on)', 320, 314, over(hex('#e8913a'), BG, 0.55)],
      ['time selection outline', 800, 315, BLUE],
      // below the last lane and above the selection's bottom outline
      ['time selection fill', 840, 313, over(BLUE, BG, 0.13)],
      ['loop band', 1000, 315, over(hex('#ffb547'), BG, 0.07)],
    ];
    for (const [what, x, y, color] of cases) near(await pixel('timeline', x, y), color, what);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('muted and un-soloed tracks are dimmed; a missing file says so in red', async () => {
    const dimStrip = (color, lane) => over(color, over(color, lane, 0.22 * 0.45), 0.75 * 0.45);
    const fullStrip = (color, lane) => over(color, over(color, lane, 0.22), 0.75);
    const cases = [
      ['muted track', { tracks: [{ id: 't1', color: '#4fb3ff' }, { id: 't2', color: '#ff8a4f', mute: true }] }, fullStrip(BLUE, LANE0), dimStrip(ORANGE, LANE1)],
      ['soloed track', { tracks: [{ id: 't1', color: '#4fb3ff' }, { id: 't2', color: '#ff8a4f', solo: true }] }, dimStrip(BLUE, LANE0), fullStrip(ORANGE, LANE1)],
    ];
    for (const [what, change, first, second] of cases) {
      const { context, page, pixel } = await drawn({ ...FIXTURE, ...change, clips: FIXTURE.clips.slice(0, 3), selected: [] });
      near(await pixel('timeline', 195, 10), first, `${what}: first track`);
      near(await pixel('timeline', 195, 114), second, `${what}: second track`);
      void page;
      await context.close();
    }
    const { context, page } = await drawn(FIXTURE);
    const reddish = await page.evaluate(() => {
      const data = document.getElementById('timeline').getContext('2d').getImageData(40, 208 + 45, 300, 30).data;
      let count = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] > 180 && data[i + 1] < 170 && data[i + 2] < 170) count++;
      return count;
    });
    assert.ok(reddish > 20, `red text pixels: ${reddish}`);
    await context.close();
  });

  test('a clip from left of the view keeps its label; file beats show on a selected matched clip, not a reversed one; no fade handles at 16 px', async () => {
    const matchedSong = { id: 'm', name: 'groove.wav', seconds: 8, levels: [[0, 8, 0.1]], bpm: 120, beatmatch: true, firstBeat: 0 };
    const fixture = (reversed) => ({
      tracks: [{ id: 't1', color: '#4fb3ff' }],
      sources: [matchedSong],
      clips: [
        { id: 'a', trackId: 't1', sourceId: 'm', startBeat: 2, offset: 0, length: 8, gain: 1, reverse: reversed },
        { id: 'b', trackId: 't1', sourceId: 'm', startBeat: 30, offset: 0, length: 0.4, gain: 1 },
      ],
      selected: ['a', 'b'],
      view: { pxPerBeat: 20, scrollX: 100 },
    });
    // Both lines sit on whole-beat grid lines, which show through the clip's body.
    const body = over(BLUE, over([255, 255, 255], LANE0, 0.06), 0.36);
    for (const reversed of [false, true]) {
      const { context, page, pixel } = await drawn(fixture(reversed));
      const dark = await page.evaluate(() => {
        const data = document.getElementById('timeline').getContext('2d').getImageData(4, 5, 40, 11).data;
        let count = 0;
        for (let i = 0; i < data.length; i += 4) if (data[i] < 60 && data[i + 1] < 60 && data[i + 2] < 60) count++;
        return count;
      });
      assert.ok(dark > 15, `label text at the left edge: ${dark} dark pixels`);
      // File beat 4 (a downbeat) of clip a is at beat 6, x 20; beat 5 at x 40.
      const beatLine = reversed ? body : over(hex('#ffd84f'), body, 0.95);
      near(await pixel('timeline', 20, 92), beatLine, `downbeat line, reversed ${reversed}`);
      near(await pixel('timeline', 40, 92), reversed ? body : over(hex('#ffd84f'), body, 0.45), `beat line, reversed ${reversed}`);
      near(await pixel('timeline', 500 + 8, 8), BLUE, 'no fade handle on a 16 px clip');
      await context.close();
    }
  });

  test('ruler flags are drawn where their hit boxes are; lane edges hit at track bottoms', async () => {
    const { context, page, pixel } = await drawn(FIXTURE);
    const { boxes, edges } = await page.evaluate(async () => {
      const { flagBoxes } = await import('./app/timeline/flags.js');
      const { laneEdgeAt } = await import('./app/timeline/track-resize.js');
      return { boxes: flagBoxes().map(({ kind, label, x0, x1, y0, y1 }) => ({ kind, label, x0, x1, y0, y1 })), edges: [99, 101, 104, 206, 312, 330].map(laneEdgeAt) };
    });
    assert.deepEqual(boxes.map((b) => [b.kind, b.label, b.x0, b.y0]), [['marker', '1 Chorus', 320, 0], ['tempo0', '♩ 120', 0, 16], ['region', 'Verse', 80, 32]]);
    assert.equal(boxes[2].x1, 240, 'a region box runs to its end');
    const kinds = { marker: [hex('#e8913a'), 0.85], tempo0: [hex('#9b6cf0'), 0.85], region: [hex('#4fe0d0'), 0.65] };
    for (const box of boxes) {
      const [color, alpha] = kinds[box.kind];
      near(await pixel('ruler', box.x0, box.y0 + 8), color, `${box.kind} stem`);
      near(await pixel('ruler', box.x1 - 2, box.y0 + 3), over(color, hex('#191c22'), alpha), `${box.kind} body`);
      near(await pixel('ruler', box.x1 + 2, box.y0 + 8), hex('#191c22'), `${box.kind} ends at x1`);
    }
    near(await pixel('ruler', 600, 88), hex('#ff5f6d'), 'cursor line under the ruler');
    near(await pixel('ruler', 1000, 52), over(hex('#ffb547'), hex('#1d2027'), 0.55), 'loop band');
    assert.deepEqual(edges, [-1, 0, 0, 1, 2, -1]);
    await context.close();
  });

  test('an empty arrangement has no grid and hints in the flag rows; device pixels follow the ratio', async () => {
    const { context, page, pixel } = await drawn({ tracks: [], sources: [], clips: [], view: { pxPerBeat: 20 } }, { deviceScaleFactor: 2 });
    const sizes = await page.evaluate(() => ['timeline', 'ruler'].map((id) => {
      const c = document.getElementById(id);
      return [c.width / c.clientWidth, c.height / c.clientHeight];
    }));
    assert.deepEqual(sizes, [[2, 2], [2, 2]]);
    near(await pixel('timeline', 80, 50), BG, 'no bar line without lanes');
    near(await pixel('timeline', 600.5, 50), hex('#ff5f6d'), 'a 1 px cursor is two device pixels wide');
    const hintPixels = await page.evaluate(() => {
      const data = document.getElementById('ruler').getContext('2d').getImageData(0, 0, 400, 96).data;
      const rows = [0, 0, 0];
      for (let i = 0; i < data.length; i += 4) {
        const y = Math.floor(i / 4 / 400) / 2;
        if (data[i] > 60) rows[Math.floor(y / 16)]++;
      }
      return rows;
    });
    assert.ok(hintPixels[0] > 50 && hintPixels[2] > 50, `marker and region hints: ${hintPixels}`);
    await context.close();
  });
});

// The editor started on an empty arrangement, for drawing single pieces onto canvases of its own.
async function startedAtRatio2() {
  const context = await session.browser.newContext({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 });
  const page = await context.newPage();
  await page.goto(session.url + 'index.html');
  await untilStarted(page);
  return { context, page };
}

describe('the fast waveform', () => {
  // The plain way: scan every bin a column covers and add one 1 px rectangle per column to a path.
  test('paints exactly the pixels of plainly scanned 1 px rectangles, one per column', async () => {
    const { context, page } = await startedAtRatio2();
    const differing = await page.evaluate(async () => {
      const { editor, state, PEAK_RATE } = await import('./app/arrange/model.js'); const { view } = await import('./app/ui/view.js');
      const { drawWave } = await import('./app/timeline/draw-clip.js');
      const { clipEnvelope, clipGainAt, envAt } = await import('./app/arrange/envelopes.js');
      const { clipSrcAt } = await import('./app/arrange/source-timing.js');
      const { xToBeat } = await import('./app/ui/geometry.js');
      let seed = 5;
      const rand = () => ((seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0) / 2 ** 32);
      const peaks = Float32Array.from({ length: 200 * 600 }, () => rand() ** 2);
      editor.sources.set('w', { id: 'w', name: 'w.wav', peaks });
      const clip = { id: 'w1', trackId: 't', sourceId: 'w', startBeat: 3.3, offset: 7, length: 500, gain: 1.4, fadeIn: 40, fadeOut: 90, fadeOutCurve: 'smooth' };
      state.clips = [clip];
      const canvas = (draw) => {
        const c = document.createElement('canvas');
        c.width = 2400;
        c.height = 200;
        const ctx = c.getContext('2d');
        ctx.setTransform(2, 0, 0, 2, 0, 0);
        ctx.fillStyle = 'rgba(79,179,255,0.95)';
        draw(ctx);
        return ctx.getImageData(0, 0, c.width, c.height).data;
      };
      const env = clipEnvelope(clip);
      const count = [];
      for (const [ppb, reversed] of [[0.9, false], [0.9, true], [7.3, false], [0.05, false]]) {
        view.pxPerBeat = ppb;
        view.scrollX = 1.7;
        clip.reverse = reversed;
        const x0 = 3.3 * ppb - 1.7;
        const x1 = x0 + 1000 * ppb;
        const fast = canvas((ctx) => drawWave(ctx, clip, editor.sources.get('w'), env, x0, x1, 1200, 50.5, 38.5));
        const plain = canvas((ctx) => {
          ctx.beginPath();
          for (let x = Math.max(Math.floor(x0), 0); x < Math.min(Math.ceil(x1), 1200); x++) {
            const u = (px) => (reversed ? 2 * clip.offset + clip.length - clipSrcAt(clip, xToBeat(px)) : clipSrcAt(clip, xToBeat(px)));
            const [a, b] = [u(x), u(x + 1)].sort((p, q) => p - q);
            const i0 = Math.floor(a * PEAK_RATE);
            const i1 = Math.max(i0 + 1, Math.floor(b * PEAK_RATE));
            let max = 0;
            for (let i = i0; i < i1; i++) max = Math.max(max, peaks[i] ?? 0);
            const centre = xToBeat(x + 0.5);
            const tall = Math.max(1, 2 * Math.min(1, max * clipGainAt(clip, centre) * envAt(clip, env, centre)) * 38.5);
            ctx.rect(x, 50.5 - tall / 2, 1, tall);
          }
          ctx.fill();
        });
        let diff = 0;
        for (let i = 0; i < fast.length; i++) if (fast[i] !== plain[i]) diff++;
        count.push(diff);
      }
      return count;
    });
    assert.deepEqual(differing, [0, 0, 0, 0]);
    await context.close();
  });
});

describe('clips drawn without a clip region', () => {
  // A clip that takes no clip region of its own must paint nothing outside its body: drawn alone
  // and drawn inside a region of exactly its body, it gives the same pixels.
  test('paint exactly what they paint inside their body, and the clips that could spill keep a region', async () => {
    const { context, page } = await startedAtRatio2();
    const results = await page.evaluate(async () => {
      const { editor, state } = await import('./app/arrange/model.js'); const { view } = await import('./app/ui/view.js');
      const { drawClip } = await import('./app/timeline/draw-clip.js');
      const { clipEnvelope } = await import('./app/arrange/envelopes.js');
      const { beatToX } = await import('./app/ui/geometry.js');
      const { clipEnd } = await import('./app/arrange/source-timing.js');
      const peaks = Float32Array.from({ length: 200 * 60 }, (_, i) => 0.2 + 0.7 * ((i * 37) % 11) / 11);
      editor.sources.set('s', { id: 's', name: 's.wav', peaks, bpm: 120 });
      editor.sources.set('long', { id: 'long', name: 'a rather long file name.wav', peaks });
      const plain = { id: 't', color: '#4fb3ff', height: 104 };
      // At 24 px a beat and 120 BPM a second is 48 px.
      const cases = [
        ['a short clip', { startBeat: 2, length: 0.5 }, plain, 0, false],
        ['a muted track', { startBeat: 2, length: 1 }, { ...plain, mute: true }, 0, false],
        ['a clip from left of the view', { startBeat: 0, length: 1 }, plain, 10, false],
        ['a clip past the right edge', { startBeat: 14, length: 3 }, plain, 0, false],
        ['a gain other than unity', { startBeat: 2, length: 1, gain: 0.4 }, plain, 0, false],
        ['a label longer than the clip', { startBeat: 2, length: 0.5, sourceId: 'long' }, plain, 0, true],
        ['a fade', { startBeat: 2, length: 2, fadeIn: 0.5 }, plain, 0, true],
        ['a gain point', { startBeat: 2, length: 2, gainPts: [{ r: 0, v: 0.5 }] }, plain, 0, true],
        ['a selected clip', { startBeat: 2, length: 2, selected: true }, plain, 0, true],
        ['an edge between pixels', { startBeat: 2.01, length: 1 }, plain, 0, true],
      ];
      view.pxPerBeat = 24;
      return cases.map(([what, fields, track, scrollX, spills]) => {
        view.scrollX = scrollX;
        const clip = { id: 'k', trackId: 't', sourceId: 's', offset: 0, gain: 1, ...fields };
        state.clips = [clip];
        editor.selection.clear();
        if (fields.selected) editor.selection.add('k');
        const x0 = beatToX(clip.startBeat);
        const x1 = beatToX(clipEnd(clip));
        const draw = (inBody) => {
          const ctx = new OffscreenCanvas(800, 220).getContext('2d');
          ctx.scale(2, 2);
          let saves = 0;
          const save = ctx.save.bind(ctx);
          if (inBody) {
            ctx.beginPath();
            ctx.rect(Math.max(x0, -2), 3, Math.min(x1, 402) - Math.max(x0, -2), 97);
            ctx.clip();
          }
          ctx.save = () => { saves++; save(); };
          drawClip(ctx, clip, track, x0, x1, 0, 400, clipEnvelope(clip), false);
          return { data: ctx.getImageData(0, 0, 800, 220).data, saves };
        };
        const alone = draw(false);
        const inBody = draw(true);
        let differing = 0;
        for (let i = 0; i < alone.data.length; i++) if (alone.data[i] !== inBody.data[i]) differing++;
        return { what, spills, region: alone.saves > 0, differing };
      });
    });
    for (const { what, spills, region, differing } of results) {
      assert.equal(region, spills, `${what}: clip region`);
      if (!region) assert.equal(differing, 0, `${what}: pixels outside the body`);
    }
    await context.close();
  });
});
