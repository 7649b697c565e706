// Decoding and peaks of a 5-minute stereo file at 44.1 kHz (chords and noise made by ffmpeg) in
// headless Chromium (the browser road), per format: 16-bit WAV, 16-bit AIFF, MP3 at 192 kbps, FLAC;
// median of 5. "decode" is the audio context's decoder, or the page's own reader for the AIFF;
// "peaks" is computePeaks (60,000 bins); ensureDecoded is a source's whole first use: reading the
// file object, loop metadata, decoding, peaks, tempo and key analysis and the cache entry.
//   ./scripts/build && node bench/decode_peaks.bench.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openEditor, startPageSession } from '../tests/e2e/support/browser.js';

const RUNS = 5;
const FORMATS = {
  'song.wav': ['-c:a', 'pcm_s16le'],
  'song.aiff': ['-c:a', 'pcm_s16be'],
  'song.mp3': ['-c:a', 'libmp3lame', '-b:a', '192k'],
  'song.flac': ['-c:a', 'flac'],
};

const folder = mkdtempSync(join(tmpdir(), 'decode-bench-'));
const files = {};
// Chords and noise in both channels, 300 s at 44.1 kHz.
const SOURCE = ['-f', 'lavfi', '-i',
  'aevalsrc=0.3*sin(2*PI*220*t)+0.2*sin(2*PI*277*t)+0.1*random(0)|0.3*sin(2*PI*330*t)+0.1*random(1):s=44100:d=300'];
for (const [name, codec] of Object.entries(FORMATS)) {
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...SOURCE, ...codec, join(folder, name)]);
  files[name] = readFileSync(join(folder, name));
}

const session = await startPageSession();
try {
  const { page, context } = await openEditor(session);
  await context.route('**/fixtures/**', (route) =>
    route.fulfill({ status: 200, body: files[new URL(route.request().url()).pathname.slice(10)] }));
  await page.goto(session.url + 'index.html');
  console.log('| file | size (MB) | decode (ms) | peaks (ms) | decode + peaks (ms) | ensureDecoded (ms) |');
  console.log('|---|---|---|---|---|---|');
  for (const name of Object.keys(FORMATS)) {
    const figures = await page.evaluate(async ({ name, runs }) => {
      const { decodeAiff } = await import('/app/library/aiff-reader.js');
      const { computePeaks } = await import('/app/library/peaks.js');
      const { fillHooks } = await import('/app/hooks.js');
      const { makeSource } = await import('/app/library/sources.js');
      const { ensureDecoded } = await import('/app/library/decoding.js');
      const context = new OfflineAudioContext(2, 1, 44100);
      fillHooks({ audio: () => context });
      const bytes = await (await fetch('/fixtures/' + name)).arrayBuffer();
      const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
      const decode = [], peaks = [], whole = [];
      for (let i = 0; i < runs; i++) {
        const copy = bytes.slice(0);
        let t = performance.now();
        const buffer = (await decodeAiff(copy, (c, n, r) => context.createBuffer(c, n, r))) ?? (await context.decodeAudioData(copy));
        decode.push(performance.now() - t);
        t = performance.now();
        computePeaks(buffer);
        peaks.push(performance.now() - t);
        const src = makeSource(new File([bytes], name, { lastModified: i }), `${name}-${i}`);
        t = performance.now();
        await ensureDecoded(src);
        whole.push(performance.now() - t);
      }
      return { decode: median(decode), peaks: median(peaks), whole: median(whole) };
    }, { name, runs: RUNS });
    const mb = (files[name].length / 1e6).toFixed(1);
    const f = (x) => x.toFixed(0);
    console.log(`| ${name} | ${mb} | ${f(figures.decode)} | ${f(figures.peaks)} | ${f(figures.decode + figures.peaks)} | ${f(figures.whole)} |`);
  }
  await context.close();
} finally {
  await session.close();
  rmSync(folder, { recursive: true, force: true });
}
