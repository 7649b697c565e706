// The manual beat tools: mark a downbeat, measure the tempo from a later downbeat, tap the
// tempo, nudge clips by milliseconds, and go back to the detected values. Refusals are a short
// message and take no undo step.
import { hooks } from '../hooks.js';
import { saveCache } from './analysis-cache.js';
import { shareStemTiming } from './stem-sync.js';
import { requestStretch } from './stretch-queue.js';
import { toast } from '../ui/feedback.js';
import { activeLibSource, updateLibRow } from './library-panel.js';
import { showTapLabel } from '../ui/frame-fields.js';
import { addTap, alignSourceTimeToGrid, MAX_SOURCE_BPM, measuredTempo, MIN_SOURCE_BPM, nudgeSelected, tapLabel, tappedBpm } from '../arrange/beat-fixes.js';
import { projectCursorBeat } from '../arrange/cursor.js';
import { afterEdit } from '../arrange/edit.js';
import { selectedClips } from '../arrange/groups.js';
import { editor } from '../arrange/model.js';
import { mod } from '../arrange/numbers.js';
import { setSourceBpm } from '../arrange/placing.js';
import { clipEnd, clipSrcAt } from '../arrange/source-timing.js';
import { pushUndo } from '../arrange/undo.js';

const TAP_END_MS = 1500;
const MIN_MARK_GAP_SEC = 1;

const sourceOf = (clip) => editor.sources.get(clip.sourceId);
const inside = (clip, beat) => clip.startBeat <= beat && beat <= clipEnd(clip);

export function beatClip(at = projectCursorBeat()) {
  const clips = selectedClips();
  return clips.find((c) => inside(c, at)) ?? clips[0] ?? null;
}

// The new timing reaches the sibling stems, the analysis cache and the stretched copies. The
// copies are asked for once the clips sit where they will play: a piece inside a ramp is keyed
// by the source time at its start.
function timingChanged(src) {
  saveCache(src);
  shareStemTiming(src);
  requestStretch(src);
}

export function markBeat() {
  const at = projectCursorBeat();
  const clip = beatClip(at);
  if (!clip || !inside(clip, at)) return toast('Select a clip and put the playhead on a beat inside it');
  const src = sourceOf(clip);
  if (!src?.bpm) return toast('Enter or tap a tempo first');
  const t = clipSrcAt(clip, at);
  pushUndo();
  src.beatMap = null;
  src.markA = t;
  src.firstBeat = mod(t, 60 / src.bpm);
  const beat = alignSourceTimeToGrid(clip, t);
  timingChanged(src);
  editor.playhead = beat;
  hooks.seek(beat);
  afterEdit();
  toast('Downbeat marked. Now put the playhead on a downbeat a few bars later and press Shift+D.');
}

export function measureTempo() {
  const at = projectCursorBeat();
  const clip = beatClip(at);
  if (!clip) return toast('Select a clip first');
  const src = sourceOf(clip);
  if (src?.markA == null) return toast('Mark a downbeat first (D), then put the playhead on a downbeat a few bars later');
  const dt = Math.abs(clipSrcAt(clip, at) - src.markA);
  if (dt < MIN_MARK_GAP_SEC) return toast('Move at least a second away from the first mark');
  const { bars, bpm } = measuredTempo(dt, src.bpm);
  if (!(bpm >= MIN_SOURCE_BPM && bpm <= MAX_SOURCE_BPM)) return toast(`${bpm} BPM is outside ${MIN_SOURCE_BPM}–${MAX_SOURCE_BPM} BPM; nothing was changed`);
  pushUndo();
  src.beatMap = null;
  src.bpm = bpm;
  src.firstBeat = mod(src.markA, 60 / bpm);
  alignSourceTimeToGrid(clip, src.markA);
  timingChanged(src);
  updateLibRow(src);
  afterEdit();
  toast(`Tempo measured: ${bpm} BPM (${bars} bar${bars > 1 ? 's' : ''} between your marks)`);
}

export function nudgeClips(ms) {
  if (!editor.selection.size) return;
  pushUndo();
  nudgeSelected(ms);
  afterEdit();
}

export function redetect(src) {
  if (!src?.detectedBpm) return toast('No tempo was detected for this file');
  pushUndo();
  src.bpm = src.detectedBpm;
  if (src.detectedFirstBeat != null) src.firstBeat = src.detectedFirstBeat;
  src.markA = null;
  src.beatMap = null;
  timingChanged(src);
  updateLibRow(src);
  afterEdit();
}

const tapping = { taps: [], timer: null, src: null };

function endTapSeries() {
  tapping.timer = null;
  const bpm = tappedBpm(tapping.taps);
  const src = tapping.src;
  tapping.taps = [];
  if (bpm == null) {
    hooks.renderProps();
    return;
  }
  setSourceBpm(src, bpm);
  toast(`Tempo set to ${bpm} BPM by tapping`);
}

export function tapTempo(now = performance.now()) {
  const clip = beatClip();
  const src = (clip && sourceOf(clip)) || activeLibSource();
  if (!src) return toast('Select a clip or library file, then tap along');
  tapping.src = src;
  addTap(tapping.taps, now);
  showTapLabel(tapLabel(tapping.taps));
  clearTimeout(tapping.timer);
  tapping.timer = setTimeout(endTapSeries, TAP_END_MS);
}
