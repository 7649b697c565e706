// Mastering and the WAV writer on a 5-minute stereo mix at 44.1 kHz at about −20 LUFS
// (tests/page/signals.js). masterBuffer to the streaming target ("stream") with every style: its
// time, passes, loudness after and true peak. encodeWav at 16 (dithered), 24 and 32 bits, each
// timed after one warm-up call: its time, audio seconds per second and MB/s written.
//   ./scripts/build && node bench/export_bench.mjs
import { MASTER_STYLES, masterBuffer } from '../build/page/app/export/master.js';
import { encodeWav } from '../build/page/app/formats/wav.js';
import { program } from '../tests/page/support/signals.js';

const RATE = 44100;
const SECONDS = 300;
const mix = program(RATE, 2, SECONDS, 1, -20);

console.log('| masterBuffer, 5 min stereo, "stream" | time (s) | passes | after (LUFS) | peak (dBTP) |');
console.log('|---|---|---|---|---|');
for (const style of Object.keys(MASTER_STYLES)) {
  const channels = mix.map((c) => c.slice());
  let passes = 0;
  const start = performance.now();
  const result = await masterBuffer(channels, RATE, 'stream', style, (text) => { if (text.includes('pass')) passes++; });
  const seconds = (performance.now() - start) / 1000;
  console.log(`| ${style} | ${seconds.toFixed(2)} | ${passes} | ${result.after.toFixed(2)} | ${result.tp.toFixed(2)} |`);
}

console.log('\n| encodeWav, 5 min stereo | time (s) | audio seconds per second | MB/s written |');
console.log('|---|---|---|---|');
for (const bits of [16, 24, 32]) {
  encodeWav(mix, RATE, bits);
  const start = performance.now();
  const blob = encodeWav(mix, RATE, bits);
  const seconds = (performance.now() - start) / 1000;
  console.log(`| ${bits}-bit | ${seconds.toFixed(2)} | ${(SECONDS / seconds).toFixed(0)} | ${(blob.size / 1e6 / seconds).toFixed(0)} |`);
}
