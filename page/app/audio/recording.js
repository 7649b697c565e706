// Starting a voice-over take: the microphone opened, the loop set up for straight, punch-in or
// loop recording, monitoring, the capture node, the take's track, and playback started with its
// count-in; the Rec button shows the input's level while the take runs.
import { editor, state } from '../arrange/model.js';
import { spb } from '../arrange/tempo-map.js';
import { chooseTakeTrack, MIN_LOOP_BEATS } from '../arrange/take-placing.js';
import { undoStack } from '../arrange/undo.js';
import { showEmptyHint, showLoop } from '../ui/frame-fields.js';
import { hooks } from '../hooks.js';
import { desktop } from '../../desktop.js';
import { toast } from '../ui/feedback.js';
import { captureNode, fallbackRecorder } from './capture.js';
import { impulse } from './impulse.js';
import { closeMic, mic, openMic } from './mic-input.js';
import { audio, playback } from './playback.js';
import { capturedSeconds, freshLevels, levelPercent, pulseGlow } from './take-level.js';
import { addLiveBlock, freshLive } from './take-live.js';
import { showLevel, showRecording } from './rec-button.js';
import { finishRecording } from './take-finish.js';
import { takes } from './take-state.js';
import { pause, startPlay, stopAndReturn } from './transport.js';

const REVERB_SECONDS = 1.8;
const REVERB_LEVEL = 0.3;
const FIRST_SEGMENT_POLL_MS = 10;
const FIRST_SEGMENT_LIMIT_MS = 2000;

const STARTED = {
  loop: "Loop recording… every pass round the loop is a take. Stop when you're done.",
  punch: 'Punch-in… recording starts at the loop region and stops at its end.',
  straight: 'Recording… press Ctrl+R, Space or Stop to finish',
};

// true from the press of Rec until the take is set up, so a second press starts nothing
const starting = { on: false };

// The pulse follows the captured time and is shown with the level: a CSS animation would restyle
// the button on every frame, and the page draws every frame while a take runs. The blocks flushed
// once the take has stopped go into its waveform only, not onto the button.
function showRecLevel(take, L, R) {
  const loudest = addLiveBlock(take, L, R, playback.actx.currentTime);
  if (takes.rec === take) showLevel(`${levelPercent(loudest)}%`, pulseGlow(capturedSeconds(take)).toFixed(2));
}

function inputLatency(stream) {
  const settings = stream.getAudioTracks()[0]?.getSettings?.() ?? {};
  return Number(settings.latency) || 0;
}

// Straight to the speakers, beside the master channel: neither metered, recorded nor scaled.
function monitorNodes(ctx, source, mode) {
  if (mode === 'off') return [];
  const dry = ctx.createGain();
  source.connect(dry).connect(ctx.destination);
  if (mode !== 'reverb') return [dry];
  const room = ctx.createConvolver();
  room.buffer = impulse(ctx, REVERB_SECONDS);
  const wet = ctx.createGain();
  wet.gain.value = REVERB_LEVEL;
  dry.connect(room).connect(wet).connect(ctx.destination);
  return [dry, room, wet];
}

async function attachCapture(ctx, take) {
  try {
    take.proc = await captureNode(ctx, take, showRecLevel);
  } catch {
    take.proc = fallbackRecorder(ctx, take, showRecLevel);
  }
  take.mute = ctx.createGain();
  take.mute.gain.value = 0;
  take.srcNode.connect(take.proc).connect(take.mute).connect(ctx.destination);
}

async function openStream() {
  if (mic.micStream?.active) return true;
  try {
    mic.micStream = await openMic();
    return true;
  } catch (error) {
    toast(micFailureText(error));
    return false;
  }
}

const REFUSALS = {
  punch: 'Punch-in records inside the loop region — drag on the ruler to set one first',
  loop: 'Loop recording needs a loop region — drag on the ruler to set one first',
};

const takeMode = () => (mic.recOpts.punch ? 'punch' : mic.recOpts.loopTakes ? 'loop' : 'straight');

function newTake(ctx, mode) {
  const loop = editor.loop;
  const latency = inputLatency(mic.micStream) + (ctx.outputLatency || 0) + (ctx.baseLatency || 0);
  const heardAt = desktop && ((stamp) => desktop.heardAt(stamp, ctx.sampleRate));
  const take = {
    chunks: [], startAt: null, latency, reportedLatency: latency, live: freshLive(ctx.sampleRate, heardAt),
    loopWas: loop.on, loopStart: loop.start, loopEnd: loop.end, passes: null, punch: null, monitor: [],
    stream: mic.micStream, srcNode: ctx.createMediaStreamSource(mic.micStream), proc: null, mute: null, track: null, newTrack: false, undoMark: null,
    b0: null, t0: null, ...freshLevels(), flush: null, saving: null, finished: false,
  };
  if (mode === 'loop') {
    loop.on = true;
    editor.playhead = loop.start;
    take.passes = [];
  } else {
    loop.on = false;
    if (mode === 'punch') {
      take.punch = { ls: loop.start, le: loop.end };
      editor.playhead = Math.max(0, loop.start - state.beatsPerBar);
    }
  }
  showLoop(loop.on);
  return take;
}

async function firstSegment() {
  for (let waited = 0; !playback.segs.length && waited < FIRST_SEGMENT_LIMIT_MS; waited += FIRST_SEGMENT_POLL_MS) {
    await new Promise((resolve) => setTimeout(resolve, FIRST_SEGMENT_POLL_MS));
  }
  return playback.segs[0] ?? { b0: editor.playhead, t0: playback.actx.currentTime };
}

// The take record once it runs, or null when it did not start.
async function setUpTake() {
  const ctx = audio();
  // Within the click, which the web view asks of a start; never on a running context, whose
  // resume waits on a stalled output.
  if (ctx.state !== 'running') ctx.resume().catch(() => {});
  if (!(await openStream())) return null;
  if (editor.playing || playback.playPending) pause();
  const mode = takeMode();
  if (mode !== 'straight' && editor.loop.end - editor.loop.start < MIN_LOOP_BEATS) {
    closeMic();
    toast(REFUSALS[mode]);
    return null;
  }
  const take = newTake(ctx, mode);
  take.monitor = monitorNodes(ctx, take.srcNode, mic.recOpts.monitor);
  await attachCapture(ctx, take);
  Object.assign(take, chooseTakeTrack(mode === 'punch'));
  if (take.newTrack) {
    take.undoMark = undoStack.at(-1);
    hooks.renderHeaders();
    hooks.updateScrollExtent();
  }
  editor.focusTrackId = take.track.id;
  takes.rec = take;
  mic.taking = true;
  showRecording(true);
  showEmptyHint(false);
  playback.segs = [];
  const countBeats = mic.recOpts.countIn * state.beatsPerBar;
  startPlay(countBeats * spb(editor.playhead), countBeats);
  return { take, mode };
}

export async function startRecording() {
  if (takes.rec || starting.on) return;
  if (!navigator.mediaDevices?.getUserMedia) {
    toast('This browser cannot record from a microphone');
    return;
  }
  starting.on = true;
  let started;
  try {
    started = await setUpTake();
  } finally {
    starting.on = false;
  }
  if (!started) return;
  const { take, mode } = started;
  const seg = await firstSegment();
  take.b0 = seg.b0;
  take.t0 = seg.t0;
  take.passes?.unshift(take.t0);
  if (takes.rec === take) toast(STARTED[mode]);
}

export function toggleRecording() {
  if (!takes.rec) return startRecording();
  if (editor.playing || playback.playPending) return stopAndReturn();
  return finishRecording();
}
