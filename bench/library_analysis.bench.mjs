// Frames and clicks while the library analyses a folder of 500 distinct recordings, in the
// program: the real-like library of support/real-like-library.js (each song its own music,
// 2.5 to 12 minutes, MP3 with cover art, FLAC, M4A, Ogg, WAV and AIFF, 44.1 and 48 kHz), made
// once into LIBRARY (default: a folder in the system's temporary folder) and reused.
// The page counts the gaps between animation frames over WINDOW_S (40) seconds from the start
// of the analysis, after the frame that shows the new list (the list's own layout, timed apart),
// and names the songs being analysed at each gap over 50 ms. Clicks: real ones that xdotool
// makes every 250 ms on the status line; a click's wait is the time from the event's stamp to
// its handler less the same on the idle page just before (WebKitGTK stamps events on a clock a
// few milliseconds apart from the page's), so it reads 0 on an idle page: the idle clicks' own
// spread is shown beside it. Figures: the longest and the 99th-percentile frame gap and click
// wait, the gaps over 50 ms by the formats being analysed, the longest gap while a song of each
// format was being analysed, the songs analysed meanwhile.
//   ./scripts/build && ./scripts/with-display node bench/library_analysis.bench.mjs
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchProgram, pageModuleScript } from '../tests/app/support/program.js';
import { visibleWindow, xdotool } from '../tests/app/support/windows.js';
import { realLikeLibrary } from './support/real-like-library.js';

const SONGS = 500;
const WINDOW_S = Number(process.env.WINDOW_S || 40);
const CLICK_EVERY_MS = 250;
const IDLE_CLICKS = 20;
const LONG_FRAME_MS = 50;

const library = await realLikeLibrary(process.env.LIBRARY || join(tmpdir(), `sonavell-bench-library-${SONGS}`), SONGS);
const home = mkdtempSync(join(tmpdir(), 'library-analysis-'));
const run = launchProgram(home, [], pageModuleScript(`
while (!document.querySelector('#libList').childElementCount) await new Promise((r) => setTimeout(r, 100));
const { editor } = await import('/app/arrange/model.js');
const { scanFolderIntoLibrary } = await import('/app/library/file-list.js');
const frames = [];
const longFrames = [];
const waits = [];
let last = performance.now();
// The longest gap while a song of each format was in work.
const longestByFormat = {};
const inWork = () => [...editor.sources.values()].filter((src) => src._analysis || src._decoding).map((src) => src.name);
const tick = (now) => {
  const gap = now - last;
  frames.push(gap);
  const songs = inWork();
  if (gap > ${LONG_FRAME_MS}) longFrames.push({ gap, songs });
  for (const format of new Set(songs.map((name) => name.split('.').pop()))) {
    longestByFormat[format] = Math.max(longestByFormat[format] ?? 0, gap);
  }
  last = now;
  requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
addEventListener('click', (event) => waits.push(performance.now() - event.timeStamp), true);
const status = document.querySelector('#status').getBoundingClientRect();
report({ idle: [status.x + 20, status.y + status.height / 2] });
while (waits.length < ${IDLE_CLICKS}) await new Promise((r) => setTimeout(r, 50));
const idle = waits.splice(0);
await scanFolderIntoLibrary({ desktop: true, path: ${JSON.stringify(library)}, name: 'Music' });
// The next frame shows the new list of 500 rows: timed on its own, the window starts after it.
await new Promise((r) => requestAnimationFrame(r));
const listing = frames.at(-1);
frames.length = 0;
longFrames.length = 0;
for (const format of Object.keys(longestByFormat)) delete longestByFormat[format];
waits.length = 0;
report({ started: true });
await new Promise((r) => setTimeout(r, ${WINDOW_S * 1000}));
const analysed = [...editor.sources.values()].filter((src) => src.analyzed).length;
report({ done: { listing, frames, longFrames, longestByFormat, idle, waits, analysed } });`));

const clickEvery = async (until) => {
  while (Date.now() < until()) {
    xdotool('click', '1');
    await new Promise((resolve) => setTimeout(resolve, CLICK_EVERY_MS));
  }
};

try {
  const { idle: at } = await run.next('idle', 300000);
  const window = visibleWindow('Sonavell');
  xdotool('mousemove', '--window', window, ...at.map((v) => String(Math.round(v))));
  let started = null;
  const starting = run.next('started', 300000).then(() => { started = Date.now(); });
  await clickEvery(() => (started ? 0 : Infinity));
  await starting;
  await clickEvery(() => started + WINDOW_S * 1000 - 500);
  const { done } = await run.next('done', 120000);
  const sorted = (values) => [...values].sort((a, b) => a - b);
  const baseline = sorted(done.idle)[Math.floor(done.idle.length / 2)];
  const stats = (values) => {
    const s = sorted(values);
    return `${s.at(-1).toFixed(0)} / ${s[Math.floor(0.99 * (s.length - 1))].toFixed(0)}`;
  };
  const byFormat = {};
  for (const { songs } of done.longFrames) {
    const formats = [...new Set(songs.map((name) => name.split('.').pop()))].join('+') || 'none';
    byFormat[formats] = (byFormat[formats] ?? 0) + 1;
  }
  const idleSpread = sorted(done.idle.map((w) => Math.abs(w - baseline))).at(-1);
  const longest = Object.entries(done.longestByFormat).sort().map(([f, gap]) => `${f} ${gap.toFixed(0)}`).join(', ');
  console.log('| songs analysed in the window | frames | frame gap ms, longest / p99 | gaps over 50 ms, by the formats in work | longest gap ms while each format was in work | clicks | click wait ms, longest / p99 | idle clicks, largest distance from 0 ms | the list\'s frame ms |');
  console.log(`| ${done.analysed} of ${SONGS} in ${WINDOW_S} s | ${done.frames.length} | ${stats(done.frames)} | ${done.longFrames.length} (${Object.entries(byFormat).map(([f, n]) => `${f} ${n}`).join(', ') || '-'}) | ${longest} | ${done.waits.length} | ${stats(done.waits.map((w) => w - baseline))} | ${idleSpread.toFixed(0)} | ${done.listing.toFixed(0)} |`);
  if (process.env.DETAIL) for (const frame of done.longFrames) console.log(frame.gap.toFixed(0), frame.songs.join(', '));
} finally {
  run.child.kill('SIGKILL');
  rmSync(home, { recursive: true, force: true });
}
