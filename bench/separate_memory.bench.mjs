// The stem separation stand-in on a long set: peak resident memory (the kernel's count for the
// tool and the ffmpeg encoders it starts) and wall time of separate.py on a stereo 32-bit float
// WAV of MINUTES (120) minutes at 44.1 kHz (a tone over noise, made by ffmpeg), into four WAV
// stems and into four MP3 stems, each run capped at 1 GiB of address space.
//   node bench/separate_memory.bench.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { runCapped } from '../tests/tools/tool-runs.js';

const MINUTES = Number(process.env.MINUTES || 120);
const MiB = 1 << 20;
const work = mkdtempSync(join(tmpdir(), 'separate-memory-'));
try {
  const input = join(work, 'set.wav');
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `sine=f=220:d=${MINUTES * 60}`,
    '-f', 'lavfi', '-i', `anoisesrc=a=0.1:d=${MINUTES * 60}`, '-filter_complex', 'amerge=inputs=2', '-c:a', 'pcm_f32le', input]);
  console.log(`| set | stems | peak MiB | seconds |`);
  for (const format of ['wav', 'mp3']) {
    const out = join(work, format);
    const started = Date.now();
    const run = runCapped('separate.py', ['--input', input, '--out', out, '--model', 'htdemucs', '--format', format], 1024 * MiB);
    if (run.status !== 0) throw new Error(run.error ?? run.stderr);
    const size = (statSync(input).size / MiB).toFixed(0);
    console.log(`| ${MINUTES} min, ${size} MiB | 4 ${format} | ${(run.peakBytes / MiB).toFixed(0)} | ${((Date.now() - started) / 1000).toFixed(0)} |`);
    rmSync(out, { recursive: true, force: true });
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
