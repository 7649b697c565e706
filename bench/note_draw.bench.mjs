// One note editor drawing with a 5-minute vocal in view, in headless Chromium at device pixel ratio
// 2 on a 1200 × 700 canvas: 30000 frames of 10 ms, a note every 0.4 s (750 notes, every other one
// moved, a third picked), a loop and the heard line; 200 drawings after 20 warm-up ones, median and
// 95th percentile. The draw figure times the drawing calls alone (the canvas is flushed by reading
// one pixel after each, untimed); "draw + read-back" includes that read, which makes the browser
// paint. "Playing": only the heard line moves between drawings, as during the preview, so the kept
// picture is copied and the line drawn; "after each edit": a different note is picked before each
// drawing, so every drawing paints the whole picture anew.
//   ./scripts/build && node bench/note_draw.bench.mjs
import { startPageSession } from '../tests/e2e/support/browser.js';

const session = await startPageSession();
try {
  const context = await session.browser.newContext({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 });
  const page = await context.newPage();
  await page.goto(session.url + 'blank.html');
  const figures = await page.evaluate(async () => {
    const { drawNoteEditor } = await import('/app/voice/note-draw.js');
    const { NE_SCALES } = await import('/app/voice/note-moves.js');
    const canvas = document.createElement('canvas');
    canvas.style.cssText = 'width:1200px;height:700px;display:block';
    document.body.append(canvas);
    const frames = 30000;
    const pitch = new Array(frames).fill(0);
    const notes = [];
    for (let s = 0; s + 35 < frames; s += 40) {
      const note = 57 + ((s / 40) % 12) + 0.2 * Math.sin(s);
      notes.push({ s, e: s + 35, note });
      for (let f = s; f < s + 35; f++) pitch[f] = note + 0.3 * Math.sin(f / 3);
    }
    const ed = {
      clip: { offset: 0 }, notes, pitch, frame: 0.01, f0: 0, f1: frames, v0: 0, v1: frames, lo: 53, hi: 73,
      shift: new Map(notes.map((_, i) => [i, 1]).filter(([i]) => i % 2 === 0)),
      sel: new Set(notes.map((_, i) => i).filter((i) => i % 3 === 0)),
      start: 1000, loop: { a: 2000, b: 4000 }, box: null, hist: [], fut: [],
    };
    const key = { root: 9, steps: NE_SCALES.minor };
    const ctx = canvas.getContext('2d');
    const stats = (xs) => { xs.sort((a, b) => a - b); return [xs[100], xs[190]]; };
    // `change(i)` before drawing i: the heard frame moves, and for the edit row a note is picked.
    const run = (change) => {
      const draw = [];
      const flushed = [];
      for (let i = 0; i < 220; i++) {
        const heard = change(i);
        const t = performance.now();
        drawNoteEditor(canvas, ed, key, heard);
        const t1 = performance.now();
        ctx.getImageData(0, 0, 1, 1);
        if (i >= 20) {
          draw.push(t1 - t);
          flushed.push(performance.now() - t);
        }
      }
      return { draw: stats(draw), flushed: stats(flushed) };
    };
    return {
      notes: notes.length,
      playing: run((i) => 1500 + i * 4),
      edited: run((i) => { ed.sel = new Set([i % notes.length]); return 1500; }),
    };
  });
  const f = (x) => x.toFixed(2);
  console.log('| drawing | notes | draw ms (median) | draw ms (p95) | draw + read-back ms (median) | draw + read-back ms (p95) |');
  console.log('|---|---|---|---|---|---|');
  for (const [name, row] of [['playing (the heard line moves)', figures.playing], ['after each edit (a note picked)', figures.edited]]) {
    console.log(`| ${name} | ${figures.notes} | ${f(row.draw[0])} | ${f(row.draw[1])} | ${f(row.flushed[0])} | ${f(row.flushed[1])} |`);
  }
} finally {
  await session.close();
}
