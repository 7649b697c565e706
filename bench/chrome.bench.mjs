// The editor chrome in headless Chromium on the 500-clip, 40-track song
// (bench/support/playback-session.js). Find a tool: openFind with nothing selected (the clip menus
// borrow the first clip) builds the tools of every menu and renders the first 60 matches, timed
// until the list is laid out, median of 30; building the list itself is about 1 ms of it, the rest
// the dialog's first layout. renderProps with all 500 clips selected, until the panel is laid out,
// median of 50. The example song: its four parts rendered at once (as the Help menu does), against
// the song's own 39.9 s, as a multiple of real time.
//   ./scripts/build && node bench/chrome.bench.mjs
import { startPageSession } from '../tests/e2e/support/browser.js';
import { buildBenchSession } from './support/playback-session.js';

const session = await startPageSession();
try {
  const context = await session.browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  await page.goto(session.url + 'index.html');
  await page.evaluate(() => import('/app/main.js'));
  await page.evaluate(buildBenchSession, {});
  const figures = await page.evaluate(async () => {
    const { editor, state } = await import('/app/arrange/model.js');
    const { openFind, closeFind, find } = await import('/app/chrome/find-tool.js');
    const { renderProps } = await import('/app/chrome/props.js');
    const { renderExamplePart, EX_SECONDS } = await import('/app/chrome/example-render.js');
    const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const timed = (fn) => {
      const t = performance.now();
      fn();
      return performance.now() - t;
    };

    editor.selection.clear();
    const findTimes = [];
    for (let i = 0; i < 30; i++) {
      findTimes.push(timed(() => {
        openFind();
        void document.getElementById('findList').offsetHeight; // the first render laid out
      }));
      closeFind();
    }
    const tools = find.findItems.length;

    for (const clip of state.clips) editor.selection.add(clip.id);
    const propsTimes = [];
    for (let i = 0; i < 50; i++) {
      propsTimes.push(timed(() => {
        renderProps();
        void document.getElementById('props').offsetHeight;
      }));
    }

    const t = performance.now();
    await Promise.all(['drums', 'bass', 'chords', 'melody'].map(renderExamplePart));
    const renderSeconds = (performance.now() - t) / 1000;
    return { tools, clips: state.clips.length, find: median(findTimes), props: median(propsTimes), renderSeconds, songSeconds: EX_SECONDS };
  });
  console.log('| measure | median |');
  console.log('|---|---|');
  console.log(`| Find a tool: list of ${figures.tools} tools built and first rendered | ${figures.find.toFixed(2)} ms |`);
  console.log(`| renderProps with ${figures.clips} clips selected | ${figures.props.toFixed(2)} ms |`);
  console.log(`| example song: 4 parts of ${figures.songSeconds.toFixed(1)} s rendered | ${figures.renderSeconds.toFixed(2)} s (${(figures.songSeconds / figures.renderSeconds).toFixed(0)}x real time) |`);
} finally {
  await session.close();
}
