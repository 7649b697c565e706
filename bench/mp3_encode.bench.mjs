// MP3 export of 10 minutes of stereo at 320 kbps in a browser: scriptMp3 (lamejs 1.2.1 in the
// encode worker, headless Chromium, the information frame included) against the lame command line (Debian package lame, installed by
// ./scripts/setup; --cbr -b 320) on the same audio as a 16-bit WAV, in one run: LAME once before
// and once after ours, their mean the reference, so a load that changes while ours runs weighs on
// both sides. The longest main-thread task meanwhile comes from the long-task observer, which
// reports tasks of 50 ms or more.
//   ./scripts/build && node bench/mp3_encode.bench.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startPageSession } from '../tests/e2e/support/browser.js';

const SECONDS = 600;
const session = await startPageSession();
const page = await session.browser.newPage();
await page.goto(`${session.url}blank.html`);

// The mix, kept in the page, and its 16-bit WAV for the command line.
const wav = await page.evaluate(async (seconds) => {
  const { encodeWav } = await import('/app/formats/wav.js');
  const RATE = 44100;
  window.benchMix = [0, 1].map((c) => {
    const data = new Float32Array(seconds * RATE);
    for (let i = 0; i < data.length; i++) {
      const t = i / RATE;
      data[i] = 0.3 * Math.sin(2 * Math.PI * (220 + 110 * c) * t) * (0.6 + 0.4 * Math.sin(t)) + 0.05 * (Math.random() - 0.5);
    }
    return data;
  });
  const bytes = new Uint8Array(await encodeWav(window.benchMix, RATE, 16).arrayBuffer());
  let text = '';
  for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode(...bytes.subarray(i, i + 32768));
  return btoa(text);
}, SECONDS);

const folder = mkdtempSync(join(tmpdir(), 'sonavell-mp3-bench-'));
const wavPath = join(folder, 'mix.wav');
writeFileSync(wavPath, Buffer.from(wav, 'base64'));
const lame = () => {
  const start = performance.now();
  execFileSync('lame', ['--quiet', '--cbr', '-b', '320', wavPath, join(folder, 'mix.mp3')]);
  return (performance.now() - start) / 1000;
};

// LAME runs before and after ours, so a load that changes meanwhile weighs on both sides.
const lameBefore = lame();
const ours = await page.evaluate(async () => {
  const { scriptMp3 } = await import('/app/export/mp3-encoding.js');
  const { mixSlices } = await import('/app/export/mix-slices.js');
  // Long tasks are reported from the next task on.
  let longest = 0;
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
  });
  observer.observe({ entryTypes: ['longtask'] });
  await new Promise((resolve) => setTimeout(resolve, 0));
  const start = performance.now();
  const settings = { sampleRate: 44100, kbps: 320, frames: window.benchMix[0].length };
  const blob = new Blob(await scriptMp3(mixSlices(window.benchMix, 44100, null), settings, () => {}, false));
  const encodeSeconds = (performance.now() - start) / 1000;
  await new Promise((resolve) => setTimeout(resolve, 100));
  observer.disconnect();
  return { encodeSeconds, longest, size: blob.size };
});
const lameAfter = lame();
const lameSeconds = (lameBefore + lameAfter) / 2;
const lameSize = statSync(join(folder, 'mix.mp3')).size;
rmSync(folder, { recursive: true, force: true });
await session.close();

console.log(`${SECONDS / 60} min stereo at 44.1 kHz, 320 kbps CBR`);
console.log('| encoder | time (s) | × real time | file (MB) |');
console.log('|---|---|---|---|');
console.log(`| scriptMp3 (worker, headless Chromium) | ${ours.encodeSeconds.toFixed(1)} | ${(SECONDS / ours.encodeSeconds).toFixed(0)} | ${(ours.size / 1e6).toFixed(1)} |`);
console.log(`| lame command line (before ${lameBefore.toFixed(1)} s, after ${lameAfter.toFixed(1)} s) | ${lameSeconds.toFixed(1)} | ${(SECONDS / lameSeconds).toFixed(0)} | ${(lameSize / 1e6).toFixed(1)} |`);
console.log(`ours / LAME: ${(ours.encodeSeconds / lameSeconds).toFixed(2)}; longest main-thread task while encoding: ${ours.longest ? `${ours.longest.toFixed(0)} ms` : 'none of 50 ms or more'}`);
