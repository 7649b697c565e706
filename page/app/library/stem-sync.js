// Bringing the stems of each song into line: one timing for the whole folder, from its timing
// file or else from the stem best suited for measuring, and a tempo set by hand on one stem
// passed on to the others.
import { editor } from '../arrange/model.js';
import { updateLibRow } from './library-panel.js';
import { requestStretch } from './stretch-queue.js';
import { saveCache } from './analysis-cache.js';
import { decodeSource } from './source-decoding.js';
import { isPreviewed, isUsed } from './source-use.js';
import { readStemTiming, sameTiming, stemDir, stemRank, TIMING_FIELDS, timingOf, writeStemTiming } from './stem-timing.js';

// What a member takes from a group timing: a missing first beat starts at 0 and a missing
// beat-match switch is on, as for a fresh source.
function appliedTiming(timing) {
  const applied = Object.fromEntries(TIMING_FIELDS.map((field) => [field, timing[field] ?? null]));
  applied.firstBeat = timing.firstBeat ?? 0;
  applied.beatmatch = timing.beatmatch ?? true;
  return applied;
}

function groupsOf(list) {
  const groups = new Map();
  for (const src of list) {
    if (!src || src.missing) continue;
    const dir = stemDir(src);
    if (!dir) continue;
    if (!groups.has(dir)) groups.set(dir, []);
    const members = groups.get(dir);
    if (!members.includes(src)) members.push(src);
  }
  return groups;
}

function leadOf(members) {
  let lead = members[0];
  for (const src of members) if (stemRank(src) < stemRank(lead)) lead = src;
  return lead;
}

// The lead's timing, measuring it first when it never was; null when it has no tempo.
async function measuredTiming(dir, members) {
  const lead = leadOf(members);
  if (lead.detectedBpm == null && lead.file) {
    try {
      await decodeSource(lead);
    } catch {
      // a lead that cannot be decoded leaves the group as it is
    }
    if (!isUsed(lead) && !isPreviewed(lead)) lead.buffer = null;
    updateLibRow(lead);
  }
  if (!lead.bpm) return null;
  writeStemTiming(dir, lead);
  return timingOf(lead);
}

// Gives a source a timing and lets the library, the analysis cache and beat matching follow.
function takeTiming(src, timing) {
  Object.assign(src, timing);
  saveCache(src);
  if (src.buffer) requestStretch(src);
  updateLibRow(src);
}

// Answers the changes {src, oldBpm, oldFirstBeat} so that clips placed with the old timing can
// be moved.
export async function syncStemGroups(list) {
  const changes = [];
  for (const [dir, members] of groupsOf(list)) {
    const timing = (await readStemTiming(dir)) ?? (await measuredTiming(dir, members));
    if (!timing) continue;
    const applied = appliedTiming(timing);
    for (const src of members) {
      if (sameTiming(src, applied)) continue;
      changes.push({ src, oldBpm: src.bpm, oldFirstBeat: src.firstBeat ?? 0 });
      src.analyzed = true;
      takeTiming(src, applied);
    }
  }
  return changes;
}

// After a hand change of one stem's timing.
export function shareStemTiming(src) {
  const dir = stemDir(src);
  if (!dir) return;
  const timing = timingOf(src);
  for (const other of editor.sources.values()) {
    if (other === src || other.missing || stemDir(other) !== dir || sameTiming(other, timing)) continue;
    takeTiming(other, timing);
  }
  writeStemTiming(dir, src);
}
