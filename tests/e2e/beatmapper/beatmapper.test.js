import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startPageSession } from '../support/browser.js';
import { loadArrangement, untilDrawn } from '../support/arrangement.js';

let session;
before(async () => { session = await startPageSession(); });
after(() => session.close());

// Every connection the page makes, so that the preview's graph can be read back.
const recordConnections = () => {
  window.__connections = [];
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (to, ...rest) {
    window.__connections.push([this, to]);
    return connect.call(this, to, ...rest);
  };
};

// A click track made in the page: 40 s at 22.05 kHz, beats from 0.5 s, steady at 120 BPM or
// drifting ±4 % over 30 s. Its clip starts half a beat late, at beat 0.5.
async function beatmapperOn(kind) {
  const editor = await openEditor(session, { initScript: recordConnections });
  const { page } = editor;
  await page.goto(session.url + 'index.html');
  await loadArrangement(page, {
    sources: [], tracks: [{ id: 't0', name: 't0', color: '#4fb3ff', height: 80 }], clips: [],
  });
  await page.evaluate(async (drifting) => {
    const { editor: ed, state } = await import('./app/arrange/model.js');
    const { commands } = await import('./app/commands.js');
    const rate = 22050;
    const seconds = 40;
    const buffer = new AudioBuffer({ numberOfChannels: 2, length: rate * seconds, sampleRate: rate });
    const data = buffer.getChannelData(0);
    const bpmAt = (t) => (drifting ? 120 * (1 + 0.04 * Math.sin((2 * Math.PI * t) / 30)) : 120);
    let phase = 0;
    for (let t = 0.5, dt = 1e-4; t < seconds - 0.1; t += dt) {
      if (phase === 0 || Math.floor(phase + (bpmAt(t) / 60) * dt) > Math.floor(phase)) {
        const start = Math.round(t * rate);
        for (let i = 0; i < 0.02 * rate; i++) data[start + i] += 0.8 * Math.exp(-i / rate / 0.004) * Math.sin((2 * Math.PI * 1800 * i) / rate);
      }
      phase += (bpmAt(t) / 60) * dt;
    }
    buffer.getChannelData(1).set(data);
    const peaks = new Float32Array(seconds * 200);
    for (let i = 0; i < peaks.length; i++) for (let j = 0; j < rate / 200; j++) peaks[i] = Math.max(peaks[i], Math.abs(data[i * (rate / 200) + j]));
    const src = { id: 's', name: 'clicks.wav', path: 'clicks.wav', bpm: 120, firstBeat: 0.5, beatmatch: true, duration: seconds, buffer, peaks, stretches: new Map(), stretchPending: new Set() };
    ed.sources.set('s', src);
    state.clips.push({ id: 'c1', trackId: 't0', sourceId: 's', startBeat: 0.5, offset: 0, length: 30, gain: 1 });
    await commands.beatmapper(src);
  }, kind === 'drifting');
  const zoom = await page.locator('#bmZoom').boundingBox();
  return { ...editor, zoom };
}

const bmState = (page) => page.evaluate(async () => {
  const { bm } = await import('./app/beatmapper/beatmap.js');
  return { step: bm.step, anchors: bm.anchors.map((a) => ({ ...a })), view: { ...bm.view }, cursor: bm.cursor, playing: !!bm.play };
});
const setView = (page, start, span) => page.evaluate(async ([s, w]) => {
  const { bm } = await import('./app/beatmapper/beatmap.js');
  Object.assign(bm.view, { start: s, span: w });
  (await import('./app/beatmapper/draw.js')).bmDraw();
}, [start, span]);
const text = (page, sel) => page.locator(sel).textContent();
// The times of the first `count` bars (4 beats each) along a map of two or more anchors.
const barTimesOf = (anchors, count) => {
  const map = [...anchors].sort((a, b) => a.t - b.t);
  return Array.from({ length: count }, (_, k) => {
    let i = 0;
    while (i < map.length - 2 && 4 * k > map[i + 1].beat) i++;
    const [a, b] = [map[i], map[i + 1]];
    return a.t + ((b.t - a.t) * (4 * k - a.beat)) / (b.beat - a.beat);
  });
};
const dragBy = async (page, from, dx) => {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + dx, from.y, { steps: 3 });
  await page.mouse.up();
};

// The centres (CSS px) of the orange bar lines drawn on the zoomed waveform, read along a row
// below the labels and the pins' triangles, above the wave.
const drawnBarLines = (page) => page.evaluate(() => {
  const c = document.getElementById('bmZoom');
  const ratio = c.width / c.clientWidth;
  const { data } = c.getContext('2d').getImageData(0, 28 * ratio, c.width, 1);
  const orange = (x) => data[4 * x] > 180 && data[4 * x + 1] > 120 && data[4 * x + 2] < 130;
  const centres = [];
  for (let x = 0; x < c.width; x++) {
    if (!orange(x)) continue;
    const from = x;
    while (x + 1 < c.width && orange(x + 1)) x++;
    centres.push((from + x + 1) / 2 / ratio);
  }
  return centres;
});
const assertLinesAt = async (page, zoom, view, times, what) => {
  const inside = (x) => x > 4 && x < zoom.width - 4;
  const expected = times.map((t) => ((t - view.start) / view.span) * zoom.width).filter(inside);
  const drawn = (await drawnBarLines(page)).filter(inside);
  assert.equal(drawn.length, expected.length, `${what}: ${drawn} vs ${expected}`);
  drawn.forEach((x, i) => assert.ok(Math.abs(x - expected[i]) <= 1, `${what}: line ${i} at ${x}, expected ${expected[i]}`));
};

describe('the Beatmapper', () => {
  test('a steady click track: steps, the provisional anchor, a dragged bar line, the steady test and applying', async () => {
    const { page, context, zoom, errors } = await beatmapperOn('steady');
    assert.equal(await page.locator('#bmDlg').isVisible(), true);
    assert.equal(await text(page, '#bmTitle'), 'Beatmapper — clicks');
    assert.equal(await text(page, '#bmStepTitle'), 'Step 1 of 4 — Find the first downbeat');
    assert.equal(await text(page, '#bmInfo'), 'Downbeat at 0:00.500 · tempo guess 120 BPM');
    assert.equal(await page.locator('#bmBack').isDisabled(), true);
    let s = await bmState(page);
    assert.deepEqual(s.view, { start: 0, span: 6 });
    assert.equal(s.cursor, 0);
    // The zoomed waveform shows the clicks: zoomed in on the beat at 1 s, the columns just after it
    // (clear of its beat line) are filled far around the middle.
    await setView(page, 0.9, 0.25);
    const filled = (at) => page.evaluate((sec) => {
      const c = document.getElementById('bmZoom');
      const x0 = Math.floor(((sec - 0.9) / 0.25) * c.width);
      const { data, width } = c.getContext('2d').getImageData(x0, 0, 4, c.height);
      let most = 0;
      for (let x = 0; x < width; x++) {
        let blue = 0;
        for (let y = 0; y < c.height; y++) if (data[4 * (y * width + x) + 2] > 200 && data[4 * (y * width + x)] < 120) blue++;
        most = Math.max(most, blue);
      }
      return most / c.height;
    }, at);
    const [click, quiet] = [await filled(1.001), await filled(0.95)];
    assert.ok(click > 0.25 && quiet < 0.02, `the click's columns are drawn: ${click}, silence ${quiet}`);
    await setView(page, 0, 6);

    await page.locator('#bmNext').click();
    s = await bmState(page);
    assert.deepEqual(s.anchors, [{ t: 0.5, beat: 0 }, { t: 16.5, beat: 32 }], '8 bars later');
    assert.equal(await text(page, '#bmInfo'), 'Steady tempo: 120 BPM');
    assert.deepEqual(await page.locator('#bmControls button').allTextContents(), ['Go to the middle', 'Go near the end']);
    // Drag the provisional bar 12 px later, by the mouse.
    await setView(page, 14, 6);
    const x = zoom.x + ((16.5 - 14) / 6) * zoom.width;
    await page.mouse.move(x, zoom.y + 120);
    assert.equal(await page.locator('#bmZoom').evaluate((c) => c.style.cursor), 'ew-resize');
    await page.mouse.down();
    await page.mouse.move(x + 12, zoom.y + 120, { steps: 3 });
    await page.mouse.up();
    s = await bmState(page);
    const moved = 16.5 + (12 / zoom.width) * 6;
    assert.ok(Math.abs(s.anchors[1].t - moved) < 0.01, `${s.anchors[1].t} vs ${moved}`);
    const bpm = Math.round((60 * 32 / (s.anchors[1].t - 0.5)) * 100) / 100;
    assert.equal(await text(page, '#bmInfo'), `Steady tempo: ${bpm} BPM`);

    await page.locator('#bmNext').click();
    await page.locator('#bmControls button', { hasText: 'Follow drift automatically' }).click();
    await page.waitForFunction(() => document.getElementById('toast').textContent === 'The tempo is steady — no drift found');
    s = await bmState(page);
    assert.equal(s.anchors.length, 2);
    assert.match(await text(page, '#bmInfo'), /^Steady tempo: 12[01](\.\d+)? BPM$/);

    await page.locator('#bmNext').click();
    assert.equal(await text(page, '#bmNext'), 'Apply beat map');
    assert.equal(await page.locator('#bmSetTempo').isChecked(), true, 'no other file in the arrangement');
    await page.locator('#bmNext').click();
    assert.equal(await page.locator('#bmDlg').isVisible(), false);
    const applied = await page.evaluate(async () => {
      const { editor: ed, state } = await import('./app/arrange/model.js');
      const src = ed.sources.get('s');
      return { map: src.beatMap, bpm: src.bpm, projectBpm: state.bpm, start: state.clips[0].startBeat, toast: document.getElementById('toast').textContent };
    });
    assert.equal(applied.map.length, 2);
    assert.ok(Math.abs(applied.bpm - 120) < 0.1, `tempo ${applied.bpm}`);
    assert.equal(applied.toast, `Beat map applied — ${Math.round(applied.bpm * 100) / 100} BPM`);
    assert.ok(Math.abs(applied.projectBpm - 120) < 0.1);
    // The clip plays from 0 s, a beat before the file's beat 0: that downbeat, a beat after the clip's
    // start, lands on a bar line; the shortest shift back would start before 0, so it went on to 4.
    assert.ok(Math.abs(applied.start + 1 - 4) < 0.02, `clip start ${applied.start}`);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a drifting click track: Follow drift maps every bar; a pinned bar can be unpinned; applying keeps the drift', async () => {
    const { page, context, zoom } = await beatmapperOn('drifting');
    await page.locator('#bmNext').click();
    await page.locator('#bmNext').click();
    await page.locator('#bmControls button', { hasText: 'Follow drift automatically' }).click();
    await page.waitForFunction(() => /^Mapped \d+ bars/.test(document.getElementById('toast').textContent));
    let s = await bmState(page);
    assert.ok(s.anchors.length >= 18, `${s.anchors.length} anchors`);
    assert.match(await text(page, '#bmInfo'), new RegExp(`^Drifting tempo: 11\\d\\.\\d–12\\d\\.\\d BPM · ${s.anchors.length} bars mapped$`));
    // Unpin the third bar by double-clicking its line.
    const third = s.anchors[2];
    await setView(page, third.t - 3, 6);
    await page.mouse.dblclick(zoom.x + zoom.width / 2, zoom.y + 120);
    s = await bmState(page);
    assert.ok(!s.anchors.some((a) => a.beat === third.beat), 'unpinned');
    // Space plays with clicks, and again stops.
    await page.keyboard.press('Space');
    assert.equal(await text(page, '#bmPlay'), '■ Stop');
    await page.keyboard.press('Space');
    assert.equal(await text(page, '#bmPlay'), '▶ Play with clicks');
    await page.locator('#bmNext').click();
    await page.locator('#bmNext').click();
    const msg = await text(page, '#toast');
    assert.equal(msg, `Beat map applied — ${s.anchors.length} bars follow the song's drift`);
    assert.equal(await page.evaluate(async () => (await import('./app/arrange/model.js')).editor.sources.get('s').beatMap.length), s.anchors.length);
    await context.close();
  });

  test('the bar lines are drawn from the map as it is edited: the grid moved in place, a tempo set, an anchor moved in place, a bar pinned and unpinned', async () => {
    const { page, context, zoom, errors } = await beatmapperOn('steady');
    const view = { start: 0, span: 20 };
    await setView(page, view.start, view.span);
    const xAt = (t) => ({ x: zoom.x + ((t - view.start) / view.span) * zoom.width, y: zoom.y + 120 });
    const steady = (first, count) => Array.from({ length: count }, (_, k) => first + 2 * k);
    await assertLinesAt(page, zoom, view, steady(0.5, 10), 'opened');
    // Step 1: dragging a bar line moves every anchor where it is.
    await dragBy(page, xAt(4.5), 25);
    let s = await bmState(page);
    const shift = s.anchors[0].t - 0.5;
    assert.ok(Math.abs(shift - (25 / zoom.width) * view.span) < 0.02, `grid moved by ${shift} s`);
    await assertLinesAt(page, zoom, view, steady(0.5 + shift, 10), 'grid dragged');
    // Step 2: the provisional anchor 8 bars on, dragged: a new tempo.
    await page.locator('#bmNext').click();
    await dragBy(page, xAt((await bmState(page)).anchors[1].t), -40);
    s = await bmState(page);
    assert.ok(s.anchors[1].t < 16.5 + shift - 0.5, `second anchor at ${s.anchors[1].t}`);
    await assertLinesAt(page, zoom, view, barTimesOf(s.anchors, 12), 'tempo set');
    // An anchor changed in place, without a new array.
    await page.evaluate(async () => {
      const { bm } = await import('./app/beatmapper/beatmap.js');
      bm.anchors[1].t += 1;
      (await import('./app/beatmapper/draw.js')).bmDraw();
    });
    s = await bmState(page);
    await assertLinesAt(page, zoom, view, barTimesOf(s.anchors, 12), 'anchor moved in place');
    // Step 3: a bar dragged is pinned, a double-click unpins it again.
    await page.locator('#bmNext').click();
    const before = s.anchors;
    const third = barTimesOf(before, 3)[2];
    await dragBy(page, xAt(third), 30);
    s = await bmState(page);
    assert.equal(s.anchors.length, 3);
    await assertLinesAt(page, zoom, view, barTimesOf(s.anchors, 12), 'bar pinned');
    await page.mouse.dblclick(xAt(s.anchors[1].t).x, zoom.y + 120);
    s = await bmState(page);
    assert.deepEqual(s.anchors, before);
    await assertLinesAt(page, zoom, view, barTimesOf(s.anchors, 12), 'bar unpinned');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the bars before a downbeat clicked into the song are labelled with a minus sign', async () => {
    const { page, context, zoom, errors } = await beatmapperOn('steady');
    // The view shows 0..6 s: a click at 4.75 s, away from the bar lines at 0.5, 2.5 and 4.5 s.
    await page.mouse.click(zoom.x + (4.75 / 6) * zoom.width, zoom.y + zoom.height / 2);
    assert.ok(Math.abs((await bmState(page)).anchors[0].t - 4.75) < 0.02);
    await page.evaluate(() => {
      window.__labels = [];
      const fillText = CanvasRenderingContext2D.prototype.fillText;
      CanvasRenderingContext2D.prototype.fillText = function (text, ...rest) {
        if (this.canvas.id === 'bmZoom') window.__labels.push(text);
        return fillText.call(this, text, ...rest);
      };
    });
    await setView(page, 0, 8);
    const bars = await page.evaluate(() => window.__labels.filter((t) => /Bar|\d$/.test(t) && !t.includes(':')));
    assert.deepEqual(bars, ['\u22122', '\u22121', 'Bar 1', 'Bar 2']);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the click preview: the file and a click per beat into the master output, "■ Stop" while it plays; Escape closes', async () => {
    const { page, context } = await beatmapperOn('steady');
    await page.locator('#bmPlay').click();
    assert.equal(await text(page, '#bmPlay'), '■ Stop');
    const graph = await page.evaluate(async () => {
      const { bm } = await import('./app/beatmapper/beatmap.js');
      const { playback } = await import('./app/audio/playback.js');
      const into = (node) => window.__connections.filter(([from]) => from === node).map(([, to]) => to);
      const reachesMaster = (node) => into(node).some((to) => to === playback.master || into(to).includes(playback.master));
      return {
        file: bm.play.node.buffer === bm.buf && reachesMaster(bm.play.node),
        fileGain: into(bm.play.node)[0].gain.value,
        clicks: bm.play.clicks.length,
        freqs: bm.play.clicks.slice(0, 5).map((o) => o.frequency.value),
        allReach: bm.play.clicks.every(reachesMaster),
        end: bm.play.end - bm.play.from,
        context: bm.play.node.context === playback.actx,
      };
    });
    assert.equal(graph.file, true);
    assert.ok(Math.abs(graph.fileGain - 0.8) < 1e-6);
    assert.equal(graph.context, true);
    assert.equal(graph.end, 40, 'to the end of the 40 s file');
    // From the cursor at 0 s: the beats 0.5 s apart from beat -1 at 0 s to beat 79 at 40 s.
    assert.equal(graph.clicks, 81);
    assert.deepEqual(graph.freqs, [1175, 1760, 1175, 1175, 1175]);
    assert.equal(graph.allReach, true);
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#bmDlg').isVisible(), false);
    assert.equal(await page.evaluate(async () => (await import('./app/beatmapper/beatmap.js')).bm.play), null);
    await context.close();
  });
});
