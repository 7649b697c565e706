// CPU of the program at rest beside a blank WebKitGTK page in a window of the same size, in one
// run under the same display, with a sound server (PulseAudio with a null sink) as the sound
// card: the program (the example song open, stopped, untouched) and the blank page
// (bench/support/blank_webkit.py, compositing off as the program has it on software GL) run at
// the same time, and the CPU time of each one's whole process tree (the process and its web,
// network and other helper processes, utime + stime from /proc) is counted over the same
// SECONDS (10) after both have settled for 5 s. The figures are each tree's share of one core,
// by process, and their ratio. Then the program plays the example song, and its tree is counted
// again over SECONDS while it plays, and once more over SECONDS after it was stopped and left
// alone for AFTER_PLAY_S (12), by when the idle output sleeps.
//   ./scripts/build && ./scripts/with-display node bench/idle_cpu.bench.mjs
import { spawn, execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchProgram, pageModuleScript } from '../tests/app/support/program.js';
import { visibleWindow, xdotool } from '../tests/app/support/windows.js';
import { startSoundServer } from '../tests/app/support/sound-server.js';

const SECONDS = Number(process.env.SECONDS || 10);
const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

function processes() {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      found.push({ pid: Number(entry), name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
        ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone while listing
    }
  }
  return found;
}

// CPU ticks of `root` and every process below it, in all and by process name.
function treeTicks(root) {
  const all = processes();
  const below = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of all) if (!below.has(p.pid) && below.has(p.ppid)) grew = below.add(p.pid);
  }
  const tree = all.filter((p) => below.has(p.pid));
  const byName = {};
  for (const p of tree) byName[p.name] = (byName[p.name] ?? 0) + p.ticks;
  return { all: tree.reduce((sum, p) => sum + p.ticks, 0), byName };
}

const SETTLE_MS = 5000;
const AFTER_PLAY_S = 12;
const home = mkdtempSync(join(tmpdir(), 'idle-bench-'));
const cleanups = [];
const { clientEnv } = await startSoundServer({ after: (fn) => cleanups.push(fn) }, home, 48000);
const program = launchProgram(home, [], pageModuleScript(`
while (!document.querySelector('#libList').childElementCount) await new Promise((r) => setTimeout(r, 100));
const { openExampleSong } = await import('/app/chrome/example-song.js');
const { state, editor } = await import('/app/arrange/model.js');
await openExampleSong();
const play = document.getElementById('btnPlay').getBoundingClientRect();
report({ ready: { clips: state.clips.length, play: [play.x + play.width / 2, play.y + play.height / 2] } });
// The bench clicks Play once it has counted the program at rest.
while (!editor.playing) await new Promise((r) => setTimeout(r, 50));
report({ playing: true });
while (editor.playing) await new Promise((r) => setTimeout(r, 50));
report({ stopped: true });`), clientEnv);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
try {
  const { ready } = await program.next('ready');
  const window = visibleWindow('Sonavell');
  const [width, height] = xdotool('getwindowgeometry', '--shell', window).stdout.match(/WIDTH=(\d+)\nHEIGHT=(\d+)/).slice(1).map(Number);
  const blank = spawn('/usr/bin/python3', [join(import.meta.dirname, 'support', 'blank_webkit.py'), String(width), String(height), 'never', 'media'], { stdio: 'ignore' });
  try {
    visibleWindow('Blank WebKitGTK page');
    // Both settle: start-up work, the example's decoding and analysis, first paints.
    await pause(SETTLE_MS);
    const before = [treeTicks(program.child.pid), treeTicks(blank.pid)];
    await pause(SECONDS * 1000);
    const after = [treeTicks(program.child.pid), treeTicks(blank.pid)];
    const share = (ticks) => (100 * ticks) / TICKS_PER_SECOND / SECONDS;
    const [ours, floor] = after.map((ticks, i) => share(ticks.all - before[i].all));
    const byProcess = (from, to) => Object.entries(to.byName).map(([name, ticks]) => `${name} ${share(ticks - (from.byName[name] ?? 0)).toFixed(1)}`).join(', ');
    const parts = (i) => byProcess(before[i], after[i]);
    // The program's tree over SECONDS from now, as a table row's cell.
    const counted = async () => {
      const from = treeTicks(program.child.pid);
      await pause(SECONDS * 1000);
      const to = treeTicks(program.child.pid);
      return `program ${share(to.all - from.all).toFixed(1)} % (${byProcess(from, to)})`;
    };
    console.log(`| window ${width}x${height}, ${ready.clips} clips, ${SECONDS} s | program ${ours.toFixed(1)} % (${parts(0)}) | blank page ${floor.toFixed(1)} % (${parts(1)}) | ratio ${floor ? (ours / floor).toFixed(2) : '—'} |`);
    // The blank page's window lies over the program's; WebKit starts audio on a real click only.
    blank.kill('SIGKILL');
    await pause(500);
    xdotool('mousemove', '--window', window, ...ready.play.map((v) => String(Math.round(v))));
    await pause(200);
    xdotool('click', '1');
    await program.next('playing');
    await pause(1000);
    console.log(`| playing the example, ${SECONDS} s | ${await counted()} |`);
    xdotool('click', '1');
    await program.next('stopped');
    await pause(AFTER_PLAY_S * 1000);
    console.log(`| stopped after playing, ${AFTER_PLAY_S} s on, ${SECONDS} s | ${await counted()} |`);
  } finally {
    blank.kill('SIGKILL');
  }
} finally {
  program.child.kill('SIGKILL');
  for (const cleanup of cleanups) await cleanup();
  rmSync(home, { recursive: true, force: true });
}
