// One full redraw of the timeline and the ruler (drawView: drawTimeline, drawRuler, updateClock) in
// headless Chromium at 1440 × 900, device pixel ratio 2, of sessions loaded from synthetic peaks,
// the whole song fitted to the width unless said otherwise; 300 draws after 30 to warm up, median
// and 95th percentile.
// "draw" is the time the main thread spends in the drawing calls. Headless Chromium paints canvases
// through SwiftShader, a GPU emulated on the processor, which rasterises after the calls return;
// "draw + read-back" forces that raster with a 1 × 1 getImageData after each draw, an upper bound
// on the whole cost. The frame interval is the mean time between animation frames while drawing on
// every frame (16.7 ms when the browser keeps up, as with an empty arrangement).
// Sessions: (a) 40 tracks of 12–13 beat-matched clips of 16 beats (500 clips), every fourth with
// fades and every eighth with a gain line, default track heights beside the library (three tracks
// on screen); "crowded" puts 15 tracks of 48 px on screen (timeline expanded) with fades and a gain
// line on every clip and 40 selected. (b) 1,000 clips of 2 beats on one track, each overlapping the
// next by a beat (automatic cross-fades on both sides): all on screen (0.7 px wide each), and at
// 100 %. (c) 40 beat-matched clips on 8 tracks under 100 tempo changes, every other one a ramp.
// (d) one clip of a two-hour file with a beat map of 14,400 anchors (1.44 million peak bins),
// zoomed out fully (0.02 px per beat).
// Drawing cost follows what is on screen, not the song's length: (d) costs about what an empty
// screen does, and a track of 1,000 clips costs linearly in the clips on screen. Figures vary by
// ±20 % between runs on a shared machine.
//   ./scripts/build && node bench/timeline_draw.bench.mjs
import { startPageSession } from '../tests/e2e/support/browser.js';
import { loadArrangement } from '../tests/e2e/support/arrangement.js';

const COLORS = ['#4fb3ff', '#ff8a4f', '#7ddc6f', '#c792ff', '#ffd84f', '#ff5f8a', '#4fe0d0', '#a0a8ff'];
const track = (i) => ({ id: `t${i}`, color: COLORS[i % COLORS.length], height: 48 });
const song = (id, seconds, extra = {}) => ({ id, name: `${id}.wav`, seconds, levels: [[0, seconds, 0.4], [seconds / 3, seconds / 2, 0.9]], ...extra });
const clip = (id, trackId, sourceId, startBeat, length, extra = {}) =>
  ({ id, trackId, sourceId, startBeat, offset: 0, length, gain: 1, fadeIn: 0.5, fadeOut: 0.5, gainPts: [{ r: 0, v: 1 }, { r: 2, v: 0.6 }], ...extra });

// 40 tracks of 12 or 13 clips of 16 beats; every fourth clip has manual fades and every eighth a
// gain line. Shown as the editor opens: default track heights beside the library.
function manyTracks() {
  const clips = [];
  for (let i = 0; i < 500; i++) {
    const shaped = { fadeIn: i % 4 ? 0 : 0.5, fadeOut: i % 4 ? 0 : 0.5, gainPts: i % 8 ? undefined : [{ r: 0, v: 1 }, { r: 8, v: 0.6 }] };
    clips.push(clip(`c${i}`, `t${i % 40}`, `s${i % 8}`, Math.floor(i / 40) * 34, 16, shaped));
  }
  const tracks = Array.from({ length: 40 }, (_, i) => ({ ...track(i), height: undefined }));
  return {
    name: '(a) 500 clips on 40 tracks',
    fixture: { tracks, sources: Array.from({ length: 8 }, (_, i) => song(`s${i}`, 240, { bpm: 120, beatmatch: true })), clips, selected: ['c0', 'c41'] },
  };
}

// The same with every track at 48 px in the expanded timeline (15 tracks on screen, not 3), and
// fades and a gain line on every clip.
function manyTracksCrowded() {
  const clips = [];
  for (let i = 0; i < 500; i++) clips.push(clip(`c${i}`, `t${i % 40}`, `s${i % 8}`, Math.floor(i / 40) * 34, 16));
  return {
    name: '(a) crowded: 48 px tracks, timeline expanded, fades and gain lines on every clip',
    fixture: { tracks: Array.from({ length: 40 }, (_, i) => track(i)), sources: Array.from({ length: 8 }, (_, i) => song(`s${i}`, 240, { bpm: 120, beatmatch: true })), clips, selected: clips.slice(0, 40).map((c) => c.id) },
    expanded: true,
  };
}

function oneTrack(fit) {
  // Every clip overlaps the next by a beat, so each has an automatic cross-fade on both sides.
  const clips = Array.from({ length: 1000 }, (_, i) => clip(`c${i}`, 't0', 's0', i * 3, 2));
  return {
    name: fit ? '(b) 1,000 clips on one track, all on screen' : '(b) 1,000 clips on one track, at 100 %',
    fixture: { tracks: [{ ...track(0), height: undefined }], sources: [song('s0', 240)], clips, view: fit ? {} : { pxPerBeat: 24, scrollX: 24 * 1500 } },
    keepView: !fit,
  };
}

function tempoChanges() {
  const tempos = Array.from({ length: 100 }, (_, i) => ({ id: `tc${i}`, beat: 8 + i * 8, bpm: 100 + ((i * 7) % 41), ramp: i % 2 === 0 }));
  const clips = Array.from({ length: 40 }, (_, i) => clip(`c${i}`, `t${i % 8}`, 's0', i * 20, 40));
  return {
    name: '(c) 100 tempo changes with ramps',
    fixture: { tracks: Array.from({ length: 8 }, (_, i) => track(i)), sources: [song('s0', 240, { bpm: 120, beatmatch: true, firstBeat: 0 })], clips, tempos, selected: ['c0', 'c1'] },
  };
}

function twoHours() {
  // A drifting beat map: one anchor per beat for two hours.
  const beatMap = Array.from({ length: 14400 }, (_, beat) => ({ beat, t: beat * 0.5 + 0.01 * Math.sin(beat / 50) }));
  return {
    name: '(d) two-hour beat-mapped song, zoomed out fully',
    fixture: {
      tracks: [track(0)], sources: [song('long', 7200, { bpm: 120, beatmatch: true, beatMap })],
      clips: [clip('c0', 't0', 'long', 0, 7199)], selected: ['c0'], view: { pxPerBeat: 0.02 },
    },
    keepView: true,
  };
}

const DRAWS = 300;
const session = await startPageSession();
const rows = [];
try {
  for (const { name, fixture, keepView, expanded } of [manyTracks(), manyTracksCrowded(), oneTrack(true), oneTrack(false), tempoChanges(), twoHours()]) {
    const context = await session.browser.newContext({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 });
    const page = await context.newPage();
    await page.goto(session.url + 'index.html');
    await page.waitForFunction(() => document.readyState === 'complete');
    await loadArrangement(page, fixture);
    const times = await page.evaluate(async ([count, sameView, expandedTimeline]) => {
      const { fitWholeSong } = await import('./app/timeline/scroll-zoom.js');
      const { drawView } = await import('./app/timeline/frame.js');
      const { editor } = await import('./app/arrange/model.js');
      if (expandedTimeline) document.body.classList.add('timeline-expanded');
      if (!sameView) fitWholeSong();
      editor.playhead = 30;
      const pixel = () => document.getElementById('timeline').getContext('2d').getImageData(0, 0, 1, 1);
      for (let i = 0; i < 30; i++) drawView();
      pixel();
      const js = [];
      const flushed = [];
      for (let i = 0; i < count; i++) {
        const t0 = performance.now();
        drawView();
        const t1 = performance.now();
        pixel();
        const t2 = performance.now();
        js.push(t1 - t0);
        flushed.push(t2 - t0);
      }
      // Drawn on every animation frame, as while playing: the time between frames shows whether
      // the browser keeps its frame rate with the drawing on it.
      const intervals = await new Promise((done) => {
        const stamps = [];
        const tick = (now) => {
          stamps.push(now);
          drawView();
          if (stamps.length < 121) requestAnimationFrame(tick);
          else done(stamps.slice(1).map((t, i) => t - stamps[i]));
        };
        requestAnimationFrame(tick);
      });
      const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
      const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];
      return { js: median(js), jsP95: p95(js), flushed: median(flushed), flushedP95: p95(flushed), frame: intervals.reduce((a, b) => a + b, 0) / intervals.length };
    }, [DRAWS, !!keepView, !!expanded]);
    rows.push({ name, ...times });
    await context.close();
  }
} finally {
  await session.close();
}
console.log('| session | draw ms (median) | draw ms (p95) | draw + read-back ms (median) | draw + read-back ms (p95) | frame interval ms, drawing every frame |');
console.log('|---|---|---|---|---|---|');
for (const r of rows) console.log(`| ${r.name} | ${r.js.toFixed(2)} | ${r.jsP95.toFixed(2)} | ${r.flushed.toFixed(2)} | ${r.flushedP95.toFixed(2)} | ${r.frame.toFixed(1)} |`);
