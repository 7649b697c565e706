// Play, click to start, in headless Chromium: the editor page with the benchmarks' song
// (bench/support/playback-session.js: 500 beat-matched clips of 16 beats back to back) without
// effects and with the reverb on every track (2.5 s, the default size), on 40, 100 and 400 tracks;
// the 40-track song with the reverb on every track and a volume line on every fourth (those keep
// reverbs of their own); and the 40-track song with a filter line on every fourth track, played as
// a loop of half an hour (3,600 beats at 120 BPM, the lines running over all of it; LOOP_BEATS sets
// another length). Each case plays RUNS times in a row, as a user does: a click on Play, a second
// of listening, a click on Stop, half a second's pause.
// Click to start is from the click event's time stamp to the first beat: to the first source the
// start makes (the transport has its start time then) on the page's clock, and from there to that
// time on the audio clock (an audio thread that cannot keep up holds its clock back, so the audio
// clock alone would tell too little); click to heard adds the output's latency as the context
// reports it. Click to scheduled is to the end of the click's work (the transport playing). Late
// is how far past its time the latest source start, or the latest value set on an audio parameter
// (the automation's first values among them), of a start was made: a source made late starts out
// of step, a value set late leaves the parameter wrong until then. Medians, the first and the
// worst of the runs; a case's first run is the first Play of its page; a page that stops
// answering for two minutes ends its case. PAGE times another build's page folder (build/page of
// another checkout); CASES picks cases by their numbers from 1 (CASES=1,2,6).
//   ./scripts/build && node bench/play_start.bench.mjs [RUNS] [PAGE]
import { loadavg } from 'node:os';
import { openEditor, startPageSession } from '../tests/e2e/support/browser.js';
import { untilStarted } from '../tests/e2e/support/arrangement.js';
import { buildBenchSession } from './support/playback-session.js';

const RUNS = Number(process.argv[2] ?? 7);
// how long each Play is listened to, and the pause after its Stop
const LISTEN_MS = 1000;
const PAUSE_MS = 500;
// a page that takes longer than this to answer a click, or to start, is taken as hung
const HANG_MS = 120000;
const REVERB = { reverb: { on: true, size: 2.5, mix: 0.3 } };
const LOOP_BEATS = Number(process.env.LOOP_BEATS ?? 3600);
const CASES = [
  { name: '40 tracks, no effects', session: { tracks: 40 } },
  { name: '40 tracks, reverb on every track', session: { tracks: 40, fx: REVERB } },
  { name: '100 tracks, reverb on every track', session: { tracks: 100, fx: REVERB } },
  { name: '400 tracks, reverb on every track', session: { tracks: 400, fx: REVERB } },
  { name: '40 tracks, reverb on every track, a volume line on every fourth', session: { tracks: 40, fx: REVERB },
    lines: { param: 'volume', beats: 208 } },
  { name: `40 tracks, a filter line on every fourth, a loop of ${LOOP_BEATS} beats`, session: { tracks: 40, loop: { on: true, start: 0, end: LOOP_BEATS } },
    lines: { param: 'filter', beats: LOOP_BEATS } },
];

// In the page: the song, a line of 20 points for `lines.param` over `lines.beats` on every fourth
// track; at each click on Play, its time, the first source it made and the end of its work; and
// watches on the starts of buffer sources and on the values set on audio parameters: how late the
// latest was made (the audio clock past the time it was for, 0 when in time).
async function setUp({ session, lines }) {
  const { state, editor } = await import('/app/arrange/model.js');
  const { playback } = await import('/app/audio/playback.js');
  const { envDenorm } = await import('/app/audio/automation.js');
  await buildBenchSession(session);
  if (lines) {
    state.tracks.forEach((track, i) => {
      if (i % 4) return;
      const points = Array.from({ length: 20 }, (_, k) => ({ beat: (k * lines.beats) / 19, v: envDenorm(lines.param, k % 2 ? 0.3 : 0.7) }));
      track.env = { [lines.param]: points };
    });
  }
  editor.playhead = 0;
  window.__late = { sources: 0, values: 0 };
  document.querySelector('#btnPlay').addEventListener('click', (event) => {
    const click = { at: event.timeStamp, firstSource: null };
    window.__click = click;
    const poll = () => {
      if (editor.playing && !playback.playPending) click.scheduled = performance.now();
      else setTimeout(poll);
    };
    setTimeout(poll);
  }, { capture: true });
  const watch = (proto, name, kind) => {
    const original = proto[name];
    proto[name] = function (...args) {
      const time = kind === 'sources' ? args[0] : args[1];
      const ctx = kind === 'sources' ? this.context : playback.actx;
      if (ctx) window.__late[kind] = Math.max(window.__late[kind], ctx.currentTime - time);
      if (kind === 'sources' && window.__click && !window.__click.firstSource) {
        window.__click.firstSource = { now: performance.now(), ctxTime: ctx.currentTime };
      }
      return original.apply(this, args);
    };
  };
  watch(AudioBufferSourceNode.prototype, 'start', 'sources');
  watch(AudioParam.prototype, 'setValueAtTime', 'values');
}

// In the page, once playing: from the last click (its event's time stamp) to the first beat (the
// first source made, on the page's clock, and from there to the start on the audio clock) and to
// its reaching the output, and to the end of the click's work (watched from the click on); how late
// the latest source and value of the start were made.
async function started() {
  const { playback } = await import('/app/audio/playback.js');
  while (!window.__click.scheduled) await new Promise((r) => setTimeout(r, 5));
  const { at, firstSource, scheduled } = window.__click;
  const toStart = firstSource.now - at + Math.max(0, playback.segs[0].t0 - firstSource.ctxTime) * 1000;
  const late = window.__late;
  window.__late = { sources: 0, values: 0 };
  return { toStart, toHeard: toStart + playback.actx.outputLatency * 1000, toScheduled: scheduled - at,
    sourcesLate: Math.max(0, late.sources) * 1000, valuesLate: Math.max(0, late.values) * 1000 };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

const session = await startPageSession({ browserArgs: ['--autoplay-policy=no-user-gesture-required'], ...(process.argv[3] ? { pageDir: process.argv[3] } : {}) });
const rows = [];
try {
  const picked = process.env.CASES?.split(',').map((n) => CASES[Number(n) - 1]) ?? CASES;
  for (const entry of picked) {
    const { page, context } = await openEditor(session);
    await page.goto(session.url + 'index.html');
    await untilStarted(page);
    await page.evaluate(`window.buildBenchSession = ${buildBenchSession}`);
    await page.evaluate(setUp, { session: entry.session, lines: entry.lines });
    const runs = [];
    let hung = null;
    for (let run = 0; run < RUNS && !hung; run++) {
      process.stderr.write(`${entry.name}: run ${run + 1} of ${RUNS}\n`);
      try {
        await page.click('#btnPlay', { timeout: HANG_MS });
        runs.push(await page.waitForFunction(started, null, { timeout: HANG_MS }).then((answer) => answer.jsonValue()));
        await page.waitForTimeout(LISTEN_MS);
        await page.click('#btnStop', { timeout: HANG_MS });
        await page.waitForFunction(() => document.querySelector('#btnPlay').textContent === '▶', null, { timeout: HANG_MS });
        await page.waitForTimeout(PAUSE_MS);
      } catch (error) {
        hung = `the page stopped answering in run ${run + 1} (${error.message.split('\n')[0]})`;
      }
    }
    rows.push({ name: entry.name, runs, hung });
    await context.close().catch(() => {});
  }
} finally {
  await session.close();
}
const fmt = (ms) => ms.toFixed(0);
console.log(`load average ${loadavg().map((x) => x.toFixed(1)).join(' ')}; ${RUNS} runs a case`);
console.log('| case | click to start, median (first, worst) ms | click to heard | click to scheduled | latest source late by | latest value late by |');
console.log('|---|---|---|---|---|---|');
for (const { name, runs, hung } of rows) {
  if (hung) console.log(`${name}: ${hung}`);
  if (!runs.length) continue;
  const cell = (key) => {
    const xs = runs.map((r) => r[key]);
    return `${fmt(median(xs))} (${fmt(xs[0])}, ${fmt(Math.max(...xs))})`;
  };
  console.log(`| ${name} | ${['toStart', 'toHeard', 'toScheduled', 'sourcesLate', 'valuesLate'].map(cell).join(' | ')} |`);
}
