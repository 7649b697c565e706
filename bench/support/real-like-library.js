// A music folder of distinct recordings that look like a real library's: each song its own
// music (tempo 70-180 BPM, key, drum pattern, bass line, chords, an intro without drums), 2.5 to
// 6.5 minutes long (every 50th a 12-minute mix), most at 44.1 kHz and some at 48 kHz, a few in
// mono, in Artist/Album folders, and in the formats a DJ's folder holds: MP3 at 128-320 kb/s or
// VBR with ID3 tags and cover art, FLAC, AAC in M4A, Ogg Vorbis, 16-bit WAV and AIFF.
// Made once (the samples in worker threads, the files by ffmpeg) into `folder` and kept there (its "complete" file lists the songs), so
// that later runs reuse it.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { join } from 'node:path';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';

const FORMATS = [
  ...Array(14).fill('mp3'), 'flac', 'flac', 'm4a', 'ogg', 'wav', 'aiff',
];
const MP3_RATES = [['-b:a', '128k'], ['-b:a', '192k'], ['-b:a', '256k'], ['-b:a', '320k'], ['-q:a', '2']];
const CODECS = {
  mp3: (i) => ['-c:a', 'libmp3lame', ...MP3_RATES[i % MP3_RATES.length]],
  flac: () => ['-c:a', 'flac'],
  m4a: () => ['-c:a', 'aac', '-b:a', '256k'],
  ogg: () => ['-c:a', 'libvorbis', '-q:a', '5'],
  wav: () => ['-c:a', 'pcm_s16le'],
  aiff: () => ['-c:a', 'pcm_s16be'],
};
const AT_ONCE = Math.max(2, Math.floor(availableParallelism() / 2));

// A small deterministic generator for song i's choices and noise.
function random(seed) {
  let state = (seed * 2654435761) >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 2 ** 32;
  };
}

export function songPlan(i) {
  const pick = random(i + 1);
  const format = FORMATS[i % FORMATS.length];
  return {
    format,
    bpm: 70 + Math.floor(pick() * 110) + Math.round(pick() * 4) / 4,
    key: Math.floor(pick() * 12),
    minor: pick() < 0.5,
    seconds: i % 50 === 49 ? 720 : 150 + Math.floor(pick() * 240),
    rate: i % 7 === 3 ? 48000 : 44100,
    channels: i % 23 === 11 ? 1 : 2,
    path: join(`Artist ${String(i % 40).padStart(2, '0')}`, `Album ${i % 7}`,
      `${String(i + 1).padStart(3, '0')} Song ${i + 1}.${format}`),
  };
}

const SINE = Float32Array.from({ length: 4096 }, (_, i) => Math.sin((2 * Math.PI * i) / 4096));

// One beat of drums: a kick, on the off-beats a snare, and two hats.
function drumBeat(frames, rate, snare, noise) {
  const beat = new Float32Array(frames);
  let hat = 0;
  for (let i = 0; i < frames; i++) {
    const t = i / rate;
    let v = 0.5 * Math.sin(2 * Math.PI * (50 + 80 * Math.exp(-t * 30)) * t) * Math.exp(-t * 8);
    if (snare) v += 0.25 * (noise() * 2 - 1) * Math.exp(-t * 18);
    hat = 0.6 * hat + 0.4 * (noise() * 2 - 1);
    v += 0.06 * ((noise() * 2 - 1) - hat) * Math.exp(-((2 * i) / frames % 1) * 12);
    beat[i] = v;
  }
  return beat;
}

// Interleaved float samples of the song: the drums (after an intro of 32 beats), a bass line and
// a chord pad.
function render({ bpm, key, minor, seconds, rate, channels }, seed) {
  const noise = random(seed * 7 + 3);
  const frames = Math.round(seconds * rate);
  const out = new Float32Array(frames * channels);
  const beatFrames = (60 / bpm) * rate;
  const beats = [false, true].map((snare) => drumBeat(Math.ceil(beatFrames), rate, snare, noise));
  const root = 55 * 2 ** (key / 12);
  const chord = [1, 2 ** ((minor ? 3 : 4) / 12), 2 ** (7 / 12)].map((r) => (root * 4 * r * 4096) / rate);
  const bassSteps = [0, 0, 7, 5, 0, 3, 7, 10].map((s) => (root * 2 ** (s / 12) * 4096) / rate);
  const pluck = Float32Array.from({ length: Math.ceil(beatFrames) }, (_, at) => 0.2 * (0.6 + 0.4 * Math.exp(-(at / rate) * 4)));
  let [bass, pad0, pad1, pad2] = [0, 0, 0, 0];
  for (let i = 0, b = 0; i < frames; i++) {
    if (i >= (b + 1) * beatFrames) b++;
    const at = Math.floor(i - b * beatFrames);
    let v = b >= 32 ? beats[b % 2][at] : 0;
    bass = (bass + bassSteps[(b >> 1) % bassSteps.length]) % 4096;
    v += SINE[bass | 0] * pluck[at];
    pad0 = (pad0 + chord[0]) % 4096;
    pad1 = (pad1 + chord[1]) % 4096;
    pad2 = (pad2 + chord[2]) % 4096;
    const pad = 0.05 * (SINE[pad0 | 0] + SINE[pad1 | 0] + SINE[pad2 | 0]);
    if (channels === 1) {
      out[i] = v + pad;
    } else {
      out[2 * i] = v + pad * 1.2;
      out[2 * i + 1] = v + pad * 0.8;
    }
  }
  return out;
}

function ffmpeg(args, input) {
  return new Promise((resolve, reject) => {
    const child = spawn('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args], { stdio: ['pipe', 'ignore', 'pipe'] });
    let errors = '';
    child.stderr.on('data', (chunk) => { errors += chunk; });
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`ffmpeg ${args.at(-1)}: ${errors}`))));
    child.stdin.on('error', () => {}); // an ffmpeg that stops early tells why on its exit
    child.stdin.end(input ? Buffer.from(input.buffer, input.byteOffset, input.byteLength) : undefined);
  });
}

// Song i's samples, made in a worker thread of its own.
function rendered(i) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL(import.meta.url), { workerData: i });
    worker.once('message', resolve);
    worker.once('error', reject);
  });
}

if (!isMainThread) {
  const samples = render(songPlan(workerData), workerData);
  parentPort.postMessage(samples, [samples.buffer]);
}

async function makeSong(folder, i, cover) {
  const plan = songPlan(i);
  const target = join(folder, plan.path);
  mkdirSync(join(target, '..'), { recursive: true });
  const raw = ['-f', 'f32le', '-ar', String(plan.rate), '-ac', String(plan.channels), '-i', 'pipe:0'];
  const tags = ['-metadata', `title=Song ${i + 1}`, '-metadata', `artist=Artist ${i % 40}`, '-metadata', `album=Album ${i % 7}`];
  const picture = plan.format === 'mp3'
    ? ['-i', cover, '-map', '0:a', '-map', '1:v', '-c:v', 'copy', '-id3v2_version', '3', '-metadata:s:v', 'comment=Cover (front)']
    : [];
  await ffmpeg([...raw, ...picture, ...tags, ...CODECS[plan.format](i), target], await rendered(i));
}

// Makes the folder's songs unless a complete set of `count` is there already.
export async function realLikeLibrary(folder, count) {
  const complete = join(folder, 'complete');
  if (existsSync(complete) && Number(readFileSync(complete, 'utf8')) === count) return folder;
  mkdirSync(folder, { recursive: true });
  const cover = join(folder, '..', `${folder.split('/').pop()}-cover.jpg`);
  await ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=s=600x600:d=1', '-frames:v', '1', '-q:v', '3', cover]);
  let next = 0;
  const makeSongs = async () => {
    for (let i = next++; i < count; i = next++) await makeSong(folder, i, cover);
  };
  await Promise.all(Array.from({ length: AT_ONCE }, makeSongs));
  writeFileSync(complete, String(count));
  return folder;
}
