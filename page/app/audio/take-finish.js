// Finishing a take: the capture's last samples, the latency correction, the discards, the WAV
// saved into the recordings folder, and the clip placed on the take's track.
import { editor } from '../arrange/model.js';
import { afterTrackEdit } from '../arrange/edit.js';
import { newId } from '../arrange/ids.js';
import { beatToSec } from '../arrange/tempo-map.js';
import { completePasses, takeStart } from '../arrange/take-timing.js';
import { dropTakeTrack, placeTake, placingTrack } from '../arrange/take-placing.js';
import { undoStack } from '../arrange/undo.js';
import { showLoop } from '../ui/frame-fields.js';
import { desktop } from '../../desktop.js';
import { hooks } from '../hooks.js';
import { redraw } from '../ui/view.js';
import { setStatus, toast } from '../ui/feedback.js';
import { addMediaSource, unsavedMediaText } from '../library/media-source.js';
import { restoreCapture } from './capture-stamps.js';
import { placeByHeardTimes } from './heard-placement.js';
import { closeMic, mic } from './mic-input.js';
import { playback } from './playback.js';
import { showRecording } from './rec-button.js';
import {
  discardReason, inputName, MISSED_PUNCH, punchedInText, recordedText, SAVED_SUFFIX, takeName, takesRecordedText,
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

// The captured frames after the first `skip`, as one two-channel buffer.
function takeBuffer(ctx, chunks, total, skip) {
  const buffer = ctx.createBuffer(2, total - skip, ctx.sampleRate);
  const [left, right] = [buffer.getChannelData(0), buffer.getChannelData(1)];
  let at = -skip;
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

// Where the platform stamps what it captures, the take is put right by its stamps and laid by
// when its frames were heard; its latency is then how far its first frame came after that.
function placeByStamps(take, rate) {
  const restored = desktop && take.chunks.length ? restoreCapture(take.chunks) : null;
  const placed = restored && placeByHeardTimes(restored.chunks, restored.first, rate, (stamp) => desktop.heardAt(stamp, rate));
  if (!placed) return;
  take.chunks = placed.chunks;
  take.latency = take.startAt - placed.recStart;
}

function discard(take, message) {
  dropTakeTrack(take, undoStack);
  hooks.renderHeaders();
  hooks.updateScrollExtent();
  redraw();
  toast(message);
}

function placedText(placed, clip, track, src) {
  const suffix = src.serverPath ? SAVED_SUFFIX : '';
  const text = {
    takes: () => takesRecordedText(placed.count, suffix, placed.name),
    punched: () => punchedInText(placed.seconds, track.name, suffix),
    missed: () => MISSED_PUNCH,
    whole: () => recordedText(clip.length, suffix),
  }[placed.kind]();
  if (!src.unsavedReason) return text;
  return `${text}${text.endsWith('.') ? '' : '.'} ${unsavedMediaText(src.unsavedReason)}`;
}

async function saveAndPlace(take, buffer, startBeat, bufStart) {
  const src = await addMediaSource(buffer, 'Recordings', takeName(editor.projectName, new Date()));
  const track = placingTrack(take);
  const clip = { id: newId('c'), trackId: track.id, sourceId: src.id, startBeat, offset: 0, length: buffer.duration, gain: 1 };
  const loopSec = beatToSec(editor.loop.end) - beatToSec(editor.loop.start);
  const passOffsets = take.passes ? completePasses(take.passes, bufStart, loopSec, buffer.duration) : null;
  const placed = placeTake(track, clip, { passOffsets, punch: take.punch });
  toast(placedText(placed, clip, track, src));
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
  placeByStamps(take, rate);
  const total = take.chunks.reduce((sum, [L]) => sum + L.length, 0);
  const { recStart, skip, startBeat } = total ? takeStart(take, rate) : { skip: 0 };
  const reason = discardReason({ total, skip, rate, peak: take.peak }, inputName(mic.micDeviceId, mic.micLabel));
  if (reason) {
    discard(take, reason);
    return;
  }
  const buffer = takeBuffer(ctx, take.chunks, total, skip);
  take.chunks = [];
  setStatus(STATUS_KEY, 'Saving the recording…');
  take.saving = { startBeat, seconds: buffer.duration };
  takes.savingTake = take;
  redraw();
  try {
    await saveAndPlace(take, buffer, startBeat, recStart + skip / rate);
  } catch (error) {
    toast(`The recording could not be placed: ${error?.message ?? error}`);
  } finally {
    setStatus(STATUS_KEY, null);
    takes.savingTake = null;
    redraw();
  }
}
