// MP3 of a 10-minute stereo mix at 320 kbps: encodeMp3Async in its worker in headless Chromium,
// with the longest main-thread task meanwhile, against the LAME command line on the same audio.
// Run after ./scripts/build: node bench/mp3_encode.bench.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startPageSession } from '../tests/e2e/support/browser.js';

const SECONDS = 600;
const session = await startPageSession();
const page = await session.browser.newPage();
await page.goto(`${session.url}blank.html`);

const ours = await page.evaluate(async (seconds) => {
  const { encodeMp3Async } = await import('/app/export/mp3-encoding.js');
  const { encodeWav } = await import('/app/export/wav.js');
  const RATE = 44100;
  const channels = [0, 1].map((c) => {
    const data = new Float32Array(seconds * RATE);
    for (let i = 0; i < data.length; i++) {
      const t = i / RATE;
      data[i] = 0.3 * Math.sin(2 * Math.PI * (220 + 110 * c) * t) * (0.6 + 0.4 * Math.sin(t)) + 0.05 * (Math.random() - 0.5);
    }
    return data;
  });
  // Long tasks are reported from the next task on, after the signal has been made.
  await new Promise((resolve) => setTimeout(resolve, 0));
  let longest = 0;
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
  });
  observer.observe({ entryTypes: ['longtask'] });
  await new Promise((resolve) => setTimeout(resolve, 0));
  const start = performance.now();
  const blob = await encodeMp3Async(channels, RATE, 320, () => {});
  const encodeSeconds = (performance.now() - start) / 1000;
  await new Promise((resolve) => setTimeout(resolve, 100));
  observer.disconnect();
  const wav = new Uint8Array(await encodeWav(channels, RATE, 16).arrayBuffer());
  let text = '';
  for (let i = 0; i < wav.length; i += 32768) text += String.fromCharCode(...wav.subarray(i, i + 32768));
  return { encodeSeconds, longest, size: blob.size, wav: btoa(text) };
}, SECONDS);
await session.close();

const folder = mkdtempSync(join(tmpdir(), 'sonavell-mp3-bench-'));
const wavPath = join(folder, 'mix.wav');
writeFileSync(wavPath, Buffer.from(ours.wav, 'base64'));
const start = performance.now();
execFileSync('lame', ['--quiet', '--cbr', '-b', '320', wavPath, join(folder, 'mix.mp3')]);
const lameSeconds = (performance.now() - start) / 1000;
const lameSize = statSync(join(folder, 'mix.mp3')).size;
rmSync(folder, { recursive: true, force: true });

console.log(`${SECONDS / 60} min stereo at 44.1 kHz, 320 kbps CBR`);
console.log('| encoder | time (s) | × real time | file (MB) |');
console.log('|---|---|---|---|');
console.log(`| encodeMp3Async (worker, headless Chromium) | ${ours.encodeSeconds.toFixed(1)} | ${(SECONDS / ours.encodeSeconds).toFixed(0)} | ${(ours.size / 1e6).toFixed(1)} |`);
console.log(`| lame command line | ${lameSeconds.toFixed(1)} | ${(SECONDS / lameSeconds).toFixed(0)} | ${(lameSize / 1e6).toFixed(1)} |`);
console.log(`ours / LAME: ${(ours.encodeSeconds / lameSeconds).toFixed(2)}; longest main-thread task while encoding: ${ours.longest.toFixed(0)} ms`);
