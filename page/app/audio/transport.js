// Starting, stopping and restarting playback, and which beat is being heard. A range is
// scheduled in one pass from the playhead to the end; a loop is scheduled pass by pass a
// little ahead of time. Every start, stop and restart takes a new request number, and a start
// that finds a newer one after waiting for the audio output gives up.
import { editor, state } from '../arrange/model.js';
import { beatToSec, secToBeat } from '../arrange/tempo-map.js';
import { hooks } from '../hooks.js';
import { toast } from '../ui/feedback.js';
import { $ } from '../ui/dom.js';
import { showLoop } from '../ui/frame-fields.js';
import { projectEnd } from '../ui/geometry.js';
import { snap } from '../arrange/snapping.js';
import { redraw, view } from '../ui/view.js';
import { fxTail } from '../arrange/fx-record.js';
import { countInClicks, stopClicks } from './clicks.js';
import { stopAutomation } from './automation-feed.js';
import { buildMaster, endMasterChain, prepareMaster } from './master-chain.js';
import { audio, hasPlayed, playback } from './playback.js';
import { rangeClock, scheduleRange } from './scheduler.js';
import { buildTrackNodes } from './track-graph.js';
import { finishRecording } from './take-finish.js';
import { REBUILT_TEXT, STOPPED_TEXT, endClockWatch, startClockWatch } from './stall-watch.js';
import { takes } from './take-state.js';

const START_LEAD_S = 0.05;
const RESUME_LIMIT_MS = 3000;
const RESTART_DELAY_MS = 25;
const LOOP_TICK_MS = 100;
// Passes are laid this far ahead, so that a main thread busy for a second leaves no gap.
const LOOK_AHEAD_S = 2;
const MIN_LOOP_BEATS = 0.25;
const KEPT_SEGMENTS = 8;
const KEPT_NODES = 400;
const METRONOME_ONLY_BARS = 64;
const PUNCH_RUN_OUT_BEATS = 0.25;

const loopPlayable = () => editor.loop.on && editor.loop.end - editor.loop.start >= MIN_LOOP_BEATS;

export function currentBeat() {
  const segs = playback.segs;
  if (!editor.playing || !segs.length || !playback.actx) return editor.playhead;
  const t = playback.actx.currentTime;
  let seg = segs[0];
  for (const s of segs) if (s.t0 <= t) seg = s;
  return secToBeat(beatToSec(seg.b0) + Math.max(0, t - seg.t0));
}

function showPlaying(on) {
  const button = $('#btnPlay');
  if (!button) return;
  button.textContent = on ? '❚❚' : '▶';
  button.classList.toggle('playing', on);
}

export function stopNodes() {
  for (const node of playback.playNodes) {
    try {
      node.stop();
    } catch {
      // never started: nothing to stop
    }
  }
  playback.playNodes = [];
  stopClicks();
  stopAutomation();
  for (const nodes of playback.trackNodes.values()) nodes.p.disconnect();
  playback.trackNodes = new Map();
  if (playback.masterChain) {
    endMasterChain(playback.masterChain);
    playback.masterChain = null;
  }
  clearInterval(playback.loopTimer);
  playback.loopTimer = null;
}

// A web view that withholds the output (no user gesture, no working device) never resumes.
async function resumeWithin(ctx, ms) {
  let timer;
  const limit = new Promise((resolve) => (timer = setTimeout(resolve, ms)));
  try {
    await Promise.race([ctx.resume(), limit]);
  } finally {
    clearTimeout(timer);
  }
  if (ctx.state !== 'running') throw new Error('the audio output did not start');
}

// Nodes whose stop time has passed are forgotten (not stopped); later ones are still to sound.
function forgetPlayedNodes(now) {
  if (playback.playNodes.length > KEPT_NODES) playback.playNodes = playback.playNodes.filter((n) => !hasPlayed(n, now));
}

// Of the segments that have begun, the newest are kept; those still to come all are.
function forgetOldSegments(now) {
  const segs = playback.segs;
  const begun = segs.filter((seg) => seg.t0 <= now).length;
  if (begun > KEPT_SEGMENTS) segs.splice(0, begun - KEPT_SEGMENTS);
}

export function loopTick() {
  const ctx = playback.actx;
  const loop = editor.loop;
  if (!ctx || !loopPlayable()) return;
  const len = beatToSec(loop.end) - beatToSec(loop.start);
  if (!Number.isFinite(len)) return;
  while (ctx.currentTime > playback.nextLoopWhen - LOOK_AHEAD_S) {
    scheduleRange(ctx, playback.trackNodes, loop.start, loop.end, playback.nextLoopWhen, playback.playNodes);
    playback.segs.push({ t0: playback.nextLoopWhen, b0: loop.start });
    takes.rec?.passes?.push(playback.nextLoopWhen);
    playback.nextLoopWhen = rangeClock(loop.start, playback.nextLoopWhen)(loop.end);
    forgetOldSegments(ctx.currentTime);
    forgetPlayedNodes(ctx.currentTime);
  }
}

// The first pass runs from `from` to the loop end; each later pass begins on the very time the
// pass before it ends, so that their automation lines meet at the seam.
export function startLoop(ctx, from, when) {
  scheduleRange(ctx, playback.trackNodes, from, editor.loop.end, when, playback.playNodes);
  playback.segs.push({ t0: when, b0: from });
  playback.nextLoopWhen = rangeClock(from, when)(editor.loop.end);
  playback.loopTimer = setInterval(loopTick, LOOP_TICK_MS);
  loopTick();
  playback.endBeat = Infinity;
}

// A take runs past the last clip until it is stopped; a punch-in stops just after its range.
function recordingEnd() {
  const punch = takes.rec.punch;
  return punch ? punch.le + PUNCH_RUN_OUT_BEATS : Infinity;
}

function endOfPlay(from) {
  let end = projectEnd();
  if (editor.metronomeOn && end <= from) end = from + METRONOME_ONLY_BARS * state.beatsPerBar;
  return { end, endBeat: secToBeat(beatToSec(end) + fxTail()) };
}

export async function play(delay = 0, countBeats = 0) {
  const request = ++playback.playRequest;
  const from = editor.playhead;
  playback.playPending = true;
  const ctx = audio();
  if (ctx.state !== 'running') {
    try {
      await resumeWithin(ctx, RESUME_LIMIT_MS);
    } catch (error) {
      if (request === playback.playRequest) throw error;
      return;
    }
  }
  await prepareMaster(ctx);
  if (request !== playback.playRequest) return;
  stopNodes();
  $('#previewAudio')?.pause();
  playback.masterChain = buildMaster(ctx, playback.master);
  playback.trackNodes = buildTrackNodes(ctx, playback.masterChain.input);
  playback.playNodes = [];
  playback.segs = [];
  // On a sample frame, so that the live graph computes the very samples an offline render does.
  const when = Math.round((ctx.currentTime + START_LEAD_S + delay) * ctx.sampleRate) / ctx.sampleRate;
  if (countBeats > 0) countInClicks(ctx, when - delay, countBeats, delay / countBeats, playback.playNodes);
  const loop = editor.loop;
  if (loopPlayable() && from >= loop.start && from < loop.end) {
    startLoop(ctx, from, when);
  } else {
    const { end, endBeat } = endOfPlay(from);
    playback.endBeat = takes.rec ? recordingEnd() : endBeat;
    if (end > from) scheduleRange(ctx, playback.trackNodes, from, end, when, playback.playNodes);
    playback.segs.push({ t0: when, b0: from });
  }
  editor.playing = true;
  playback.playPending = false;
  startClockWatch(stallActions);
  showPlaying(true);
  redraw();
}

export function pause() {
  clearTimeout(playback.seekTimer);
  playback.seekTimer = null;
  playback.playRequest++;
  if (!editor.playing && !playback.playPending) return;
  endClockWatch();
  if (takes.rec) finishRecording();
  editor.playhead = currentBeat();
  stopNodes();
  editor.playing = false;
  playback.playPending = false;
  playback.segs = [];
  showPlaying(false);
  redraw();
}

export function playbackFailed(error) {
  pause();
  toast(`Playback could not start: ${error?.message ?? error}`);
}

export function startPlay(delay = 0, countBeats = 0) {
  playback.playStartBeat = editor.playhead;
  return play(delay, countBeats).catch(playbackFailed);
}

export function stopAndReturn() {
  pause();
  if (view.stopMode === 'return') editor.playhead = playback.playStartBeat;
  hooks.updateNavigation();
  redraw();
}

export function togglePlayStop() {
  if (editor.playing || playback.playPending) stopAndReturn();
  else startPlay();
}

// Restarts within 25 ms of each other rebuild the audio once, from the latest beat asked for.
export function restartPlayback(from = currentBeat()) {
  if (takes.rec) finishRecording();
  playback.playRequest++;
  clearTimeout(playback.seekTimer);
  stopNodes();
  playback.segs = [];
  editor.playhead = from;
  playback.endBeat = Infinity;
  editor.playing = true;
  playback.playPending = true;
  playback.seekTimer = setTimeout(() => {
    playback.seekTimer = null;
    play().catch(playbackFailed);
  }, RESTART_DELAY_MS);
}

const stallActions = {
  rebuild() {
    toast(REBUILT_TEXT);
    restartPlayback();
  },
  stop() {
    pause();
    toast(STOPPED_TEXT);
  },
};

export function seek(beat) {
  editor.playhead = Math.max(0, beat);
  if (editor.playing || playback.playPending) restartPlayback(editor.playhead);
  redraw();
}

export function toggleLoop() {
  const loop = editor.loop;
  if (loop.end <= loop.start) {
    loop.start = snap(editor.playhead);
    loop.end = loop.start + 4 * state.beatsPerBar;
  }
  loop.on = !loop.on;
  showLoop(loop.on);
  if (editor.playing) restartPlayback();
  redraw();
}
