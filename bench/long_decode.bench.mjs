// Decoding long files in the program against ffmpeg: stereo 44.1 kHz MP3s of 5 minutes, 30
// minutes and 2 hours, and an OGG of 30 minutes (clicks over a hum, a 30 s loop encoded with
// ffmpeg), each opened in a fresh program under the display, three ways. "decode" is the page's
// road for a file on disk: the host decodes it at the audio context's rate and its pieces are
// read into the page's buffer (decodeFileInHost). ensureDecoded adds the measurements (tempo,
// key, peaks in the analysis worker). "drop" is a drop of the file from the system on the
// timeline (a file object made of its bytes before the clock starts) until its clip is placed:
// the library's analysis and the placement together, after the 30 s loop was opened and let go
// in the same program, as a session's later file. ffmpeg decodes the same file to 32-bit
// float at the same rate into /dev/null (wall time). ffmpeg and "decode" are the medians of
// three runs (the decodes one after the other in one program), the rest one run each. Memory is
// the drop's: the web process's and the host's peak resident size (VmHWM), their sum's peak
// (sampled every 50 ms) and how far it rose above the two idle programs, against the decoded
// PCM's size, and what the host still holds above its idle size once the clip is placed. Before
// the drop the page holds the file object's bytes, which the file on disk of a real drop does
// not. The machine's load moves them all.
//   ./scripts/build && ./scripts/with-display node bench/long_decode.bench.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DROP_ON_LANES } from '../tests/app/support/page-drop.js';
import { launchProgram, pageModuleScript } from '../tests/app/support/program.js';
import { peakResidentBytes, residentBytes, webProcessesOf } from '../tests/app/support/processes.js';

const folder = mkdtempSync(join(tmpdir(), 'long-decode-'));
const quiet = ['-hide_banner', '-loglevel', 'error', '-y'];
const click = '0.8*sin(2*PI*1800*t)*lt(mod(t\\,0.5)\\,0.01)+0.05*sin(2*PI*110*t)';
const loop = join(folder, 'loop.wav');
execFileSync('ffmpeg', [...quiet, '-f', 'lavfi', '-i', `aevalsrc=${click}|${click}:s=44100:d=30`, '-c:a', 'pcm_s16le', loop]);
const FILES = [['5 min.mp3', 10, ['-c:a', 'libmp3lame', '-b:a', '192k']], ['30 min.mp3', 60, ['-c:a', 'libmp3lame', '-b:a', '192k']],
  ['30 min.ogg', 60, ['-c:a', 'libvorbis']], ['2 h.mp3', 240, ['-c:a', 'libmp3lame', '-b:a', '128k']]];

const seconds = (from) => Number(process.hrtime.bigint() - from) / 1e9;
const MiB = (bytes) => (bytes / 2 ** 20).toFixed(0);

// The page's side of one way of opening the file; it reports `ready`, then `done`.
const opening = (path, name, how) => `${DROP_ON_LANES}
while (!document.querySelector('#libList').childElementCount) await new Promise((r) => setTimeout(r, 100));
const { hooks } = await import('/app/hooks.js');
const { desktop, DesktopFile } = await import('/desktop.js');
const { editor, state } = await import('/app/arrange/model.js');
const { decodeFileInHost } = await import('/app/library/host-decoding.js');
const { makeSource } = await import('/app/library/sources.js');
const { ensureDecoded } = await import('/app/library/decoding.js');
const ctx = hooks.audio();
const how = ${JSON.stringify(how)};
// A session's second decoding: a short file has come and gone before the drop.
if (how === 'drop') await decodeFileInHost(${JSON.stringify(loop)}, ctx);
const file = how === 'drop' ? new File([await desktop.readFile(${JSON.stringify(path)})], ${JSON.stringify(name)}, { lastModified: 1 }) : null;
report({ ready: true });
await new Promise((r) => setTimeout(r, 1000));
const started = performance.now();
let buffer;
let time = null;
if (how === 'decode') {
  const times = [];
  for (let round = 0; round < 3; round++) {
    buffer = null;
    await new Promise((r) => setTimeout(r, 500));
    const from = performance.now();
    buffer = await decodeFileInHost(${JSON.stringify(path)}, ctx);
    times.push((performance.now() - from) / 1000);
  }
  time = times.sort((a, b) => a - b)[1];
}
if (how === 'ensureDecoded') buffer = await ensureDecoded(makeSource(new DesktopFile(${JSON.stringify(path)}, ${JSON.stringify(name)}, 1, 1), ${JSON.stringify(name)}, 'Bench'));
if (how === 'drop') {
  dropOnLanes([file]);
  while (!state.clips.length) await new Promise((r) => setTimeout(r, 20));
  buffer = [...editor.sources.values()].find((src) => src.buffer).buffer;
}
report({ done: { time: time ?? (performance.now() - started) / 1000, pcm: buffer.length * buffer.numberOfChannels * 4, rate: ctx.sampleRate } });`;

// A fresh program that opens the file one way: its time, the PCM's size, the context's rate and
// the memory of the web process and the host.
async function inProgram(path, name, how) {
  const home = mkdtempSync(join(folder, 'home-'));
  const run = launchProgram(home, [], pageModuleScript(opening(path, name, how)));
  const host = run.child.pid;
  let together = 0;
  let sampling = null;
  try {
    await run.next('ready', 300000);
    const [web] = webProcessesOf(host);
    const idle = { web: residentBytes(web), host: residentBytes(host) };
    sampling = setInterval(() => {
      together = Math.max(together, residentBytes(host) + residentBytes(web));
    }, 50);
    const { done } = await run.next('done', 600000);
    clearInterval(sampling);
    // What the host keeps once its last piece has gone.
    await new Promise((r) => setTimeout(r, 1000));
    return { ...done, idle, web: peakResidentBytes(web), host: peakResidentBytes(host), together, hostAfter: residentBytes(host) };
  } finally {
    clearInterval(sampling);
    run.child.kill('SIGKILL');
  }
}

console.log('| file | PCM MiB | ffmpeg s | decode s (× ffmpeg) | ensureDecoded s | drop s (× ffmpeg) | drop peaks: web / host MiB | together MiB (× PCM), above idle (× PCM) | host after placing, above idle MiB |');
console.log('|---|---|---|---|---|---|---|---|---|');
try {
  for (const [name, loops, codec] of FILES) {
    const path = join(folder, name);
    execFileSync('ffmpeg', [...quiet, '-stream_loop', String(loops - 1), '-i', loop, ...codec, path]);
    const decoded = await inProgram(path, name, 'decode');
    const whole = await inProgram(path, name, 'ensureDecoded');
    const drop = await inProgram(path, name, 'drop');
    const ffmpegTimes = [0, 1, 2].map(() => {
      const from = process.hrtime.bigint();
      execFileSync('ffmpeg', [...quiet, '-i', path, '-f', 'f32le', '-ar', String(decoded.rate), '/dev/null']);
      return seconds(from);
    });
    const ffmpeg = ffmpegTimes.sort((a, b) => a - b)[1];
    const idle = drop.idle.web + drop.idle.host;
    console.log(`| ${name} | ${MiB(decoded.pcm)} | ${ffmpeg.toFixed(2)} | ${decoded.time.toFixed(2)} (${(decoded.time / ffmpeg).toFixed(2)}) | ${whole.time.toFixed(2)} | ${drop.time.toFixed(2)} (${(drop.time / ffmpeg).toFixed(2)}) | ${MiB(drop.web)} / ${MiB(drop.host)} | ${MiB(drop.together)} (${(drop.together / drop.pcm).toFixed(2)}), ${MiB(drop.together - idle)} (${((drop.together - idle) / drop.pcm).toFixed(2)}) | ${MiB(drop.hostAfter - drop.idle.host)} |`);
  }
} finally {
  rmSync(folder, { recursive: true, force: true });
}
