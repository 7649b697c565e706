// Frames and clicks while the library analyses a folder of 500 songs, in the program: 3-minute
// stereo MP3s at 44.1 kHz (one file made with ffmpeg, linked under 500 names, so each is decoded
// and measured anew). The page counts the gaps between animation frames and, for real clicks
// that xdotool makes every 250 ms on the status line, the time from the click's event stamp to
// its handler; both over WINDOW_S (40) seconds from the start of the analysis, after the frame
// that shows the new list (the list's own layout, timed apart). Figures: the longest and the
// 99th-percentile frame gap and click wait, the songs analysed meanwhile, and the list's frame.
//   ./scripts/build && ./scripts/with-display node bench/library_analysis.bench.mjs
import { execFileSync } from 'node:child_process';
import { linkSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchProgram, pageModuleScript } from '../tests/app/support/program.js';
import { visibleWindow, xdotool } from '../tests/app/support/windows.js';

const SONGS = 500;
const WINDOW_S = Number(process.env.WINDOW_S || 40);
const CLICK_EVERY_MS = 250;

const home = mkdtempSync(join(tmpdir(), 'library-analysis-'));
const music = join(home, 'Music');
mkdirSync(music);
const click = '0.8*sin(2*PI*1800*t)*lt(mod(t\\,0.5)\\,0.01)+0.1*sin(2*PI*220*t)';
const quiet = ['-hide_banner', '-loglevel', 'error', '-y'];
const loop = join(home, 'loop.wav');
execFileSync('ffmpeg', [...quiet, '-f', 'lavfi', '-i', `aevalsrc=${click}|${click}:s=44100:d=30`, '-c:a', 'pcm_s16le', loop]);
const song = join(home, 'song.mp3');
execFileSync('ffmpeg', [...quiet, '-stream_loop', '5', '-i', loop, '-c:a', 'libmp3lame', '-b:a', '128k', song]);
for (let i = 0; i < SONGS; i++) linkSync(song, join(music, `Song ${String(i + 1).padStart(3, '0')}.mp3`));

const run = launchProgram(home, [], pageModuleScript(`
while (!document.querySelector('#libList').childElementCount) await new Promise((r) => setTimeout(r, 100));
const { editor } = await import('/app/arrange/model.js');
const { scanFolderIntoLibrary } = await import('/app/library/file-list.js');
const frames = [];
const waits = [];
let last = performance.now();
const tick = (now) => { frames.push(now - last); last = now; requestAnimationFrame(tick); };
requestAnimationFrame(tick);
addEventListener('click', (event) => waits.push(performance.now() - event.timeStamp), true);
const status = document.querySelector('#status').getBoundingClientRect();
await scanFolderIntoLibrary({ desktop: true, path: ${JSON.stringify(music)}, name: 'Music' });
// The next frame shows the new list of 500 rows: timed on its own, the window starts after it.
await new Promise((r) => requestAnimationFrame(r));
const listing = frames.at(-1);
frames.length = 0;
report({ started: [status.x + 20, status.y + status.height / 2] });
await new Promise((r) => setTimeout(r, ${WINDOW_S * 1000}));
const analysed = [...editor.sources.values()].filter((src) => src.analyzed).length;
report({ done: { listing, frames, waits, analysed } });`));
try {
  const { started } = await run.next('started', 300000);
  const window = visibleWindow('Sonavell');
  const until = Date.now() + WINDOW_S * 1000 - 500;
  xdotool('mousemove', '--window', window, ...started.map((v) => String(Math.round(v))));
  while (Date.now() < until) {
    xdotool('click', '1');
    await new Promise((resolve) => setTimeout(resolve, CLICK_EVERY_MS));
  }
  const { done } = await run.next('done', 120000);
  const stats = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return `${sorted.at(-1).toFixed(0)} / ${sorted[Math.floor(0.99 * (sorted.length - 1))].toFixed(0)}`;
  };
  console.log('| songs analysed in the window | frames | frame gap ms, longest / p99 | clicks | click wait ms, longest / p99 | the list\'s frame ms |');
  console.log(`| ${done.analysed} of ${SONGS} in ${WINDOW_S} s | ${done.frames.length} | ${stats(done.frames)} | ${done.waits.length} | ${stats(done.waits)} | ${done.listing.toFixed(0)} |`);
} finally {
  run.child.kill('SIGKILL');
  rmSync(home, { recursive: true, force: true });
}
