// The Beatmapper's edits of the map: following a drifting beat through the file, keeping a
// steady tempo, and applying the map to the file and its clips.
import { DSP } from '../../dsp.js';
import { shareStemTiming } from '../library/stem-sync.js';
import { saveCache } from '../library/analysis-cache.js';
import { requestStretch } from '../library/stretch-queue.js';
import { updateLibRow } from '../library/library-panel.js';
import { afterEdit } from '../arrange/edit.js';
import { fmtBpm } from '../arrange/format.js';
import { editor, state } from '../arrange/model.js';
import { round2 } from '../arrange/numbers.js';
import { setBpm, stemGroupOf } from '../arrange/placing.js';
import { srcBeatAt, srcBpmAt } from '../arrange/source-timing.js';
import { pushUndo } from '../arrange/undo.js';
import { appliedTiming, barAnchors, beatLength, endsOnly, isSteady, lineUpShift, mapTiming, timeOfBeat } from './beatmap.js';

const channelsOf = (buf) => Array.from({ length: buf.numberOfChannels }, (_, c) => buf.getChannelData(c));

// Answers the message to show; the anchors change only when the follower found a bar or more.
export function followDrift(bm) {
  const timing = mapTiming(bm.anchors, bm.bpm);
  const path = DSP.followBeats(channelsOf(bm.buf), bm.buf.sampleRate, timeOfBeat(timing, 0), beatLength(bm.anchors, bm.bpm));
  const found = barAnchors(path);
  if (found.length < 2) return 'The song is too short to follow';
  if (isSteady(found)) {
    bm.anchors = endsOnly(found);
    return 'The tempo is steady — no drift found';
  }
  bm.anchors = found;
  return `Mapped ${found.length} bars. Play from a few places to check.`;
}

export function makeSteady(bm) {
  if (bm.anchors.length > 2) bm.anchors = endsOnly(bm.anchors);
}

// Every clip of the file, or of a stem of the same song, moves its downbeats onto bar lines; the
// stems share the file's new timing.
function lineUpClips(src) {
  const files = new Set(stemGroupOf(src) ?? [src]);
  files.add(src);
  for (const clip of state.clips) {
    if (!files.has(editor.sources.get(clip.sourceId))) continue;
    clip.startBeat += lineUpShift(srcBeatAt(src, clip.offset), clip.startBeat);
  }
}

// Answers the message to show, or null when there is no map to apply.
export function applyBeatMap(bm, { lineUp = true, projectTempo = false } = {}) {
  if (bm.anchors.length < 2) return null;
  const src = bm.src;
  pushUndo();
  Object.assign(src, appliedTiming(bm.anchors), { markA: null, beatmatch: true });
  // The stems' copies are asked for once their clips are lined up: a piece inside a ramp is
  // keyed by the source time at its start.
  if (lineUp) lineUpClips(src);
  shareStemTiming(src);
  if (projectTempo) setBpm(round2(srcBpmAt(src, src.beatMap[0].t + 0.1)), false, 0);
  saveCache(src);
  requestStretch(src);
  updateLibRow(src);
  afterEdit();
  const count = src.beatMap.length;
  return count > 2 ? `Beat map applied — ${count} bars follow the song's drift` : `Beat map applied — ${fmtBpm(src.bpm)} BPM`;
}
