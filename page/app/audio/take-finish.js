// Finishing a take: the capture's last samples, its placement by when it was heard or by the
// latency correction, the discards, the WAV saved into the recordings folder, and the clip
// placed on the take's track.
import { editor } from '../arrange/model.js';
import { afterTrackEdit } from '../arrange/edit.js';
import { newId } from '../arrange/ids.js';
import { beatToSec } from '../arrange/tempo-map.js';
import { completePasses, takeStart } from '../arrange/take-timing.js';
import { dropTakeTrack, placeTake, placingTrack } from '../arrange/take-placing.js';
import { undoStack } from '../arrange/undo.js';
import { showLoop } from '../ui/frame-fields.js';
import { hooks } from '../hooks.js';
import { redraw } from '../ui/view.js';
import { setStatus, toast } from '../ui/feedback.js';
import { addMediaSource, unsavedMediaText } from '../library/media-source.js';
import { placeByHeardAnswers } from './capture-placement.js';
import { closeMic, mic } from './mic-input.js';
import { playback } from './playback.js';
import { showRecording } from './rec-button.js';
import {
  discardReason, inputName, MISSED_PUNCH, punchedInText, recordedText, SAVED_SUFFIX, takeName, takesRecordedText, UNTIMED_TAKE,
} from './take-messages.js';
import { takes } from './take-state.js';

const STATUS_KEY = 'rec';

function release(take) {
  take.finished = true;
  for (const node of [take.srcNode, take.proc, take.mute, ...take.monitor]) node?.disconnect();
  closeMic(take.stream);
  editor.loop.on = take.loopWas;
  showLoop(take.loopWas);
}

// The captured frames after the first `skip`, as one two-channel buffer that begins with `lead`
// frames of silence.
function takeBuffer(ctx, chunks, total, skip, lead) {
  const buffer = ctx.createBuffer(2, lead + total - skip, ctx.sampleRate);
  const [left, right] = [buffer.getChannelData(0), buffer.getChannelData(1)];
  let at = lead - skip;
  for (const [L, R] of chunks) {
    const from = Math.max(0, -at);
    if (from < L.length) {
      left.set(from ? L.subarray(from) : L, at + from);
      right.set(from ? R.subarray(from) : R, at + from);
    }
    at += L.length;
  }
  return buffer;
}

// Where the platform tells when captured frames were heard, the take is put right by its stamps
// and laid by those times; its latency is then how far its first frame came after that. Answers
// false when the platform's answers could not place it, so that the reported latency does.
function placeCapture(take, rate, stopTime) {
  const { heardAt } = take.live;
  if (!heardAt || !take.chunks.length) return true;
  const placed = placeByHeardAnswers(take, { rate, stopTime, heardAt });
  Object.assign(take, placed ?? { latency: take.reportedLatency });
  return placed != null;
}

function discard(take, message) {
  dropTakeTrack(take, undoStack);
  hooks.renderHeaders();
  hooks.updateScrollExtent();
  redraw();
  toast(message);
}

// `timed`: false when the platform could not tell when the take was heard.
function placedText(placed, clip, track, src, timed) {
  const suffix = src.serverPath ? SAVED_SUFFIX : '';
  const text = {
    takes: () => takesRecordedText(placed.count, suffix, placed.name),
    punched: () => punchedInText(placed.seconds, track.name, suffix),
    missed: () => MISSED_PUNCH,
    whole: () => recordedText(clip.length, suffix),
  }[placed.kind]();
  const notes = [timed ? null : UNTIMED_TAKE, src.unsavedReason ? unsavedMediaText(src.unsavedReason) : null];
  return notes.reduce((said, note) => (note ? `${said}${said.endsWith('.') ? '' : '.'} ${note}` : said), text);
}

async function saveAndPlace(take, buffer, { startBeat, bufStart, timed }) {
  const src = await addMediaSource(buffer, 'Recordings', takeName(editor.projectName, new Date()));
  const track = placingTrack(take);
  const clip = { id: newId('c'), trackId: track.id, sourceId: src.id, startBeat, offset: 0, length: buffer.duration, gain: 1 };
  const loopSec = beatToSec(editor.loop.end) - beatToSec(editor.loop.start);
  const passOffsets = take.passes ? completePasses(take.passes, bufStart, loopSec, buffer.duration) : null;
  const placed = placeTake(track, clip, { passOffsets, punch: take.punch });
  toast(placedText(placed, clip, track, src, timed));
  editor.focusTrackId = track.id;
  afterTrackEdit();
}

export async function finishRecording() {
  const take = takes.rec;
  if (!take) return;
  takes.rec = null;
  mic.taking = false;
  // A take started while this one flushes opens an input of its own.
  if (mic.micStream === take.stream) mic.micStream = null;
  showRecording(false);
  await take.flush?.();
  release(take);
  const ctx = playback.actx;
  const rate = ctx.sampleRate;
  // Stopped before playback's first segment was seen: everything captured came before it.
  if (take.t0 == null) Object.assign(take, { t0: ctx.currentTime, b0: editor.playhead });
  const timed = placeCapture(take, rate, ctx.currentTime);
  const total = take.chunks.reduce((sum, [L]) => sum + L.length, 0);
  const { recStart, skip, lead, startBeat } = total ? takeStart(take, rate) : { skip: 0 };
  const reason = discardReason({ total, skip, rate, peak: take.peak }, inputName(mic.micDeviceId, mic.micLabel));
  if (reason) {
    discard(take, reason);
    return;
  }
  const buffer = takeBuffer(ctx, take.chunks, total, skip, lead);
  take.chunks = [];
  setStatus(STATUS_KEY, 'Saving the recording…');
  take.saving = { startBeat, seconds: buffer.duration };
  takes.savingTake = take;
  redraw();
  try {
    await saveAndPlace(take, buffer, { startBeat, bufStart: recStart + (skip - lead) / rate, timed });
  } catch (error) {
    toast(`The recording could not be placed: ${error?.message ?? error}`);
  } finally {
    setStatus(STATUS_KEY, null);
    takes.savingTake = null;
    redraw();
  }
}
