// Decoding long files in the program against ffmpeg: stereo 44.1 kHz MP3s of 5 minutes, 30
// minutes and 2 hours, and an OGG of 30 minutes (clicks over a hum, a 30 s loop encoded with
// ffmpeg), each opened in a fresh program under the display. "decode" is the page's road for a
// file on disk: the host decodes it at the audio context's rate and its pieces are read into the
// page's buffer (decodeFileInHost); ensureDecoded adds the measurements (tempo, key, peaks in the
// analysis worker). ffmpeg decodes the same file to 32-bit float at the same rate into
// /dev/null (wall time). "web peak" is the web process's VmHWM after ensureDecoded, and how far
// it rose above the web process's resident size just before, against the decoded PCM's size.
// One run each; the machine's load moves them.
//   ./scripts/build && ./scripts/with-display node bench/long_decode.bench.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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

// A fresh program that opens the file one way ('decode' or 'ensureDecoded'): its time, the PCM's
// size, the context's rate and the web process's peak memory.
async function inProgram(path, name, how) {
  const home = mkdtempSync(join(folder, 'home-'));
  const run = launchProgram(home, [], pageModuleScript(`
while (!document.querySelector('#libList').childElementCount) await new Promise((r) => setTimeout(r, 100));
const { hooks } = await import('/app/hooks.js');
const { DesktopFile } = await import('/desktop.js');
const { decodeFileInHost } = await import('/app/library/host-decoding.js');
const { makeSource } = await import('/app/library/sources.js');
const { ensureDecoded } = await import('/app/library/decoding.js');
const ctx = hooks.audio();
report({ ready: true });
await new Promise((r) => setTimeout(r, 1000));
const started = performance.now();
const buffer = ${JSON.stringify(how)} === 'decode' ? await decodeFileInHost(${JSON.stringify(path)}, ctx)
  : await ensureDecoded(makeSource(new DesktopFile(${JSON.stringify(path)}, ${JSON.stringify(name)}, 1, 1), ${JSON.stringify(name)}, 'Bench'));
report({ done: { time: (performance.now() - started) / 1000, pcm: buffer.length * buffer.numberOfChannels * 4, rate: ctx.sampleRate } });`));
  try {
    await run.next('ready');
    const [web] = webProcessesOf(run.child.pid);
    const idle = residentBytes(web);
    const { done } = await run.next('done', 600000);
    return { ...done, idle, peak: peakResidentBytes(web) };
  } finally {
    run.child.kill('SIGKILL');
  }
}

console.log('| file | PCM MiB | ffmpeg s | decode s (× ffmpeg) | ensureDecoded s | web peak MiB | peak above the idle web process (× PCM) |');
try {
  for (const [name, loops, codec] of FILES) {
    const path = join(folder, name);
    execFileSync('ffmpeg', [...quiet, '-stream_loop', String(loops - 1), '-i', loop, ...codec, path]);
    const decoded = await inProgram(path, name, 'decode');
    const whole = await inProgram(path, name, 'ensureDecoded');
    const from = process.hrtime.bigint();
    execFileSync('ffmpeg', [...quiet, '-i', path, '-f', 'f32le', '-ar', String(decoded.rate), '/dev/null']);
    const ffmpeg = seconds(from);
    console.log(`| ${name} | ${MiB(decoded.pcm)} | ${ffmpeg.toFixed(2)} | ${decoded.time.toFixed(2)} (${(decoded.time / ffmpeg).toFixed(2)}) | ${whole.time.toFixed(2)} | ${MiB(whole.peak)} | ${MiB(whole.peak - whole.idle)} (${((whole.peak - whole.idle) / whole.pcm).toFixed(2)}) |`);
  }
} finally {
  rmSync(folder, { recursive: true, force: true });
}
