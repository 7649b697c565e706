// An audio context renders every block, heard or not: left running after the first Play, the web
// view keeps a tenth of a core busy with silence. Once the output has been silent for ten seconds
// with nothing playing or recording, the context is suspended; whatever sounds next resumes it,
// as it resumes a context that has not started yet. A context whose clock stands still is left
// alone: a suspend then waits on the stalled output.
import { editor } from '../arrange/model.js';
import { playback } from './playback.js';
import { takes } from './take-state.js';

const CHECK_MS = 1000;
const SILENT_CHECKS = 10;
const SILENT = 1e-6;

const sleep = { timer: null, ctx: null, ear: null, samples: null, clock: -1, silentChecks: 0 };

// What reaches the speakers now, through an analyser on the live master.
function silentNow(ctx) {
  if (sleep.ctx !== ctx) {
    sleep.ctx = ctx;
    sleep.ear = ctx.createAnalyser();
    playback.master.connect(sleep.ear);
    sleep.samples = new Float32Array(sleep.ear.fftSize);
  }
  sleep.ear.getFloatTimeDomainData(sleep.samples);
  return sleep.samples.every((v) => Math.abs(v) < SILENT);
}

// Suspends the output once it has idled long enough; whether it did.
export function outputCheck() {
  const ctx = playback.actx;
  const moving = !!ctx && ctx.state === 'running' && ctx.currentTime !== sleep.clock;
  sleep.clock = ctx?.currentTime ?? -1;
  const busy = editor.playing || playback.playPending || !!takes.rec;
  if (!moving || busy || !silentNow(ctx)) {
    sleep.silentChecks = 0;
    return false;
  }
  if (++sleep.silentChecks < SILENT_CHECKS) return false;
  sleep.silentChecks = 0;
  ctx.suspend();
  return true;
}

export function startOutputSleep() {
  sleep.timer ??= setInterval(outputCheck, CHECK_MS);
}
