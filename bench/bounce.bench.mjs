// Bounce against `sox -m`: renderClips (the bounce's offline render through each track's chain, no
// master) of 8 stereo tracks of 240 s at 44.1 kHz (tones made by sox, decoded beforehand) in
// headless Chromium, against sox -m mixing the same eight 16-bit WAV files into a 24-bit one
// (reading and writing included); median of 3 runs each, taken in turns. The render splits the
// tracks over offline contexts as the cores and the memory rule allow, and leaves out every stage
// that cannot change the sound offline (a bounce track at default settings is its panner alone).
//   ./scripts/build && node bench/bounce.bench.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startPageSession } from '../tests/e2e/support/browser.js';

const TRACKS = 8;
const SECONDS = 240;
const RATE = 44100;
const RUNS = 3;

const dir = mkdtempSync(join(tmpdir(), 'sonavell-bounce-bench-'));
const files = Array.from({ length: TRACKS }, (_, k) => {
  const file = join(dir, `track${k}.wav`);
  execFileSync('sox', ['-n', '-r', String(RATE), '-c', '2', '-b', '16', file, 'synth', String(SECONDS),
    'sine', String(110 + 55 * k), 'vol', '0.1']);
  return file;
});

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

function soxSeconds() {
  const out = join(dir, 'mix.wav');
  const start = performance.now();
  execFileSync('sox', ['-m', ...files, '-b', '24', out]);
  return (performance.now() - start) / 1000;
}

const session = await startPageSession();
try {
  const page = await session.browser.newPage();
  await page.route('**/bench/*.wav', (route) => route.fulfill({ path: join(dir, route.request().url().split('/').pop()) }));
  await page.goto(`${session.url}blank.html`);
  await page.evaluate(async ({ tracks, seconds, rate }) => {
    const { state, editor } = await import('/app/arrange/model.js');
    const { defaultFx } = await import('/app/arrange/fx-record.js');
    const decoder = new OfflineAudioContext(2, 1, rate);
    const list = [];
    const clips = [];
    for (let k = 0; k < tracks; k++) {
      const id = `track${k}.wav`;
      const buffer = await decoder.decodeAudioData(await (await fetch(`/bench/${id}`)).arrayBuffer());
      editor.sources.set(id, { id, name: id, path: id, folder: null, buffer, duration: seconds, bpm: null, beatmatch: false,
        firstBeat: 0, analyzed: true, stretches: new Map(), stretchPending: new Set() });
      list.push({ id: `t${k}`, name: `T${k}`, color: '#4fb3ff', volume: 0.8, pan: 0, mute: false, solo: false, fx: defaultFx() });
      clips.push({ id: `c${k}`, trackId: `t${k}`, sourceId: id, startBeat: 0, offset: 0, length: seconds, gain: 1 });
    }
    Object.assign(state, { bpm: 120, beatsPerBar: 4, tracks: list, clips, tempos: [], markers: [] });
  }, { tracks: TRACKS, seconds: SECONDS, rate: RATE });

  const ours = [];
  const theirs = [];
  for (let run = 0; run < RUNS; run++) {
    ours.push(await page.evaluate(async ({ seconds, rate }) => {
      const { state } = await import('/app/arrange/model.js');
      const { renderClips } = await import('/app/export/bounce.js');
      const start = performance.now();
      const buffer = await renderClips(rate, 0, seconds * 2, state.clips);
      if (Math.abs(buffer.duration - seconds) > 1e-3) throw new Error(`rendered ${buffer.duration} s`);
      return (performance.now() - start) / 1000;
    }, { seconds: SECONDS, rate: RATE }));
    theirs.push(soxSeconds());
  }
  const a = median(ours);
  const b = median(theirs);
  console.log(`bounce ${TRACKS} x ${SECONDS} s at ${RATE} Hz: ours ${a.toFixed(2)} s, sox -m ${b.toFixed(2)} s, ratio ${(a / b).toFixed(2)}`);
  console.log(`runs: ours ${ours.map((s) => s.toFixed(2)).join(', ')}; sox ${theirs.map((s) => s.toFixed(2)).join(', ')}`);
} finally {
  await session.close();
  rmSync(dir, { recursive: true, force: true });
}
