// A decoded project document checked and put in shape before anything of the editor changes:
// lists that are not lists become empty, entries that are not records are dropped, numbers of
// the wrong type or not finite take their defaults and every number is brought into its range,
// ids are made unique, and keys this version does not know stay (but never "__proto__").
import { TRACK_COLORS, TRACK_H } from '../arrange/model.js';
import { RANGES as R, inRange } from '../arrange/ranges.js';
import { ENV_PARAMS } from '../audio/automation.js';
import { defaultFx } from '../arrange/fx-record.js';
import { isVocalPreset } from '../audio/vocal-presets.js';
import { isProjectDocument } from './codec.js';
import { withUniqueIds } from './checked-ids.js';

// Deeper than any document this program writes; deeper ones are refused rather than risking
// the stack of every later walk over them (undo snapshots, saving).
export const MAX_NESTING = 200;

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const isFiniteNumber = (value) => typeof value === 'number' && Number.isFinite(value);
const listOf = (value) => (Array.isArray(value) ? value : []);
const finiteOr = (value, fallback) => (isFiniteNumber(value) ? value : fallback);

function nestingExceeds(root, limit) {
  const stack = [[root, 1]];
  while (stack.length) {
    const [value, depth] = stack.pop();
    if (value === null || typeof value !== 'object') continue;
    if (depth > limit) return true;
    for (const child of Object.values(value)) stack.push([child, depth + 1]);
  }
  return false;
}

// A copy without "__proto__" keys: copied or assigned later, such a key would replace the
// prototype of the record it lands in.
const withoutProtoKeys = (value) => JSON.parse(JSON.stringify(value), (key, v) => (key === '__proto__' ? undefined : v));

// Each field: its kind, and the value it takes when it holds something of another kind; a
// number also its range.
const NUMBER = (fallback, range) => ({ kind: 'number', fallback, range });
const TEXT = (fallback) => ({ kind: 'string', fallback });
const FLAG = (fallback) => ({ kind: 'boolean', fallback });
const POINTS = (ranges) => ({ kind: 'points', ranges });

const TRACK_FIELDS = {
  name: TEXT(''), height: NUMBER(TRACK_H, R.track.height), volume: NUMBER(1, R.track.volume),
  pan: NUMBER(0, R.track.pan), mute: FLAG(false), solo: FLAG(false),
};
const CLIP_FIELDS = {
  startBeat: NUMBER(0, R.clip.startBeat), offset: NUMBER(0, R.clip.offset), length: NUMBER(0, R.clip.length),
  gain: NUMBER(1, R.clip.gain), pitch: NUMBER(0, R.clip.pitch), fadeIn: NUMBER(0, R.clip.fadeIn),
  fadeOut: NUMBER(0, R.clip.fadeOut), pan: NUMBER(0, R.clip.pan), reverse: FLAG(false),
  gainPts: POINTS(R.gainPoint), panPts: POINTS(R.panPoint),
};
const TEMPO_CHANGE_FIELDS = { beat: NUMBER(0, R.tempoChange.beat), bpm: NUMBER(120, R.tempoChange.bpm) };
const MARKER_FIELDS = { beat: NUMBER(0, R.marker.beat), name: TEXT('') };
const REGION_FIELDS = { beat: NUMBER(0, R.region.beat), endBeat: NUMBER(0, R.region.endBeat), name: TEXT('') };
const MASTER_FIELDS = { volume: NUMBER(1, R.master.volume), limiter: FLAG(true) };

// Records that hold every number of `ranges`, each brought into its range; others are dropped.
function checkedList(value, ranges) {
  const out = [];
  for (const entry of listOf(value)) {
    if (!isRecord(entry) || !Object.keys(ranges).every((key) => isFiniteNumber(entry[key]))) continue;
    const checked = { ...entry };
    for (const [key, range] of Object.entries(ranges)) checked[key] = inRange(range, entry[key]);
    out.push(checked);
  }
  return out;
}

// Fields absent from the entry stay absent, except those the editor cannot do without.
function shaped(entry, fields, required = []) {
  const out = { ...entry };
  for (const [key, field] of Object.entries(fields)) {
    if (!(key in out) && !required.includes(key)) continue;
    if (field.kind === 'points') out[key] = checkedList(out[key], field.ranges);
    else if (field.kind === 'number') out[key] = inRange(field.range, out[key], field.fallback);
    else if (typeof out[key] !== field.kind) out[key] = field.fallback;
  }
  return out;
}

const records = (value, fields, required) =>
  listOf(value).filter(isRecord).map((entry) => shaped(entry, fields, required));

// A record shaped like `model`: every field of the model's kind, taking the model's value when
// it is missing or of another kind, numbers within `ranges`; fields the model lacks are kept.
function shapedLike(value, model, ranges) {
  if (!isRecord(value)) return structuredClone(model);
  const out = { ...value };
  for (const [key, fallback] of Object.entries(model)) {
    if (isRecord(fallback)) out[key] = shapedLike(out[key], fallback, ranges[key] ?? {});
    else if (typeof fallback !== 'number') out[key] = typeof out[key] === typeof fallback ? out[key] : fallback;
    else out[key] = ranges[key] ? inRange(ranges[key], out[key], fallback) : finiteOr(out[key], fallback);
  }
  return out;
}

// Automation lines of the parameters there are, each value within its parameter's range.
function checkedEnv(env) {
  const out = {};
  for (const param of Object.keys(ENV_PARAMS)) {
    if (Object.hasOwn(env, param)) out[param] = checkedList(env[param], { ...R.automationPoint, v: R.automation[param] });
  }
  return out;
}

// Tracks are drawn in their colour, a "#rrggbb" text; others take the colour of their place.
const withColor = (track, i) =>
  /^#[0-9a-f]{6}$/i.test(track.color) ? track : { ...track, color: TRACK_COLORS[i % TRACK_COLORS.length] };

// Names of a vocal preset and of a shown line that this version has: any other (one of a
// record's own members, such as "constructor", among them) means none.
const knownPreset = (preset) => (preset === 'off' || isVocalPreset(preset) ? preset : 'off');
const knownParam = (param) => (typeof param === 'string' && Object.hasOwn(ENV_PARAMS, param) ? param : null);

function checkedTrack(track, i) {
  const fx = shapedLike(track.fx, defaultFx(), R.fx);
  fx.vocal.preset = knownPreset(fx.vocal.preset);
  const out = { ...track, fx };
  if ('env' in out) out.env = isRecord(out.env) ? checkedEnv(out.env) : {};
  if ('envShow' in out) out.envShow = knownParam(out.envShow);
  return withColor(out, i);
}

// Absent, zero or not a number gives the default, as for a file without it.
const positiveIn = (range, value, fallback) => (isFiniteNumber(value) && value > 0 ? inRange(range, value) : fallback);

function checkedProject(project) {
  return withUniqueIds({
    ...project,
    bpm: positiveIn(R.project.bpm, project.bpm, 120),
    beatsPerBar: positiveIn(R.project.beatsPerBar, project.beatsPerBar, 4),
    tracks: records(project.tracks, TRACK_FIELDS, ['name', 'height', 'volume', 'pan']).map(checkedTrack),
    clips: records(project.clips, CLIP_FIELDS, ['startBeat', 'offset', 'length', 'gain']),
    tempos: records(listOf(project.tempos).filter((t) => !(t?.bpm <= 0)), TEMPO_CHANGE_FIELDS, ['beat', 'bpm']),
    markers: records(project.markers, MARKER_FIELDS, ['beat']),
    regions: records(project.regions, REGION_FIELDS, ['beat', 'endBeat']),
    master: shaped(isRecord(project.master) ? project.master : {}, MASTER_FIELDS, ['volume', 'limiter']),
  });
}

const SNAP_MODES = ['bar', 'beat', 'half', 'quarter', 'off'];
const STRETCH_MODES = ['pitch', 'resample'];

// Numbers of `ranges` that are there: within their range, or absent when they are no number.
function rangedKeys(record, ranges) {
  for (const [key, range] of Object.entries(ranges)) {
    if (!(key in record)) continue;
    if (isFiniteNumber(record[key])) record[key] = inRange(range, record[key]);
    else delete record[key];
  }
}

// View values of the wrong kind count as absent, so loading keeps or resets them; a zoom of
// zero or less too.
function checkedView(value) {
  const { loop, timeSelection, ...numbers } = R.view;
  const view = isRecord(value) ? { ...value } : {};
  if (!(view.pxPerBeat > 0)) delete view.pxPerBeat;
  rangedKeys(view, numbers);
  if ('loop' in view) {
    view.loop = isRecord(view.loop) ? { ...view.loop } : {};
    if ('on' in view.loop && typeof view.loop.on !== 'boolean') delete view.loop.on;
    rangedKeys(view.loop, loop);
  }
  if ('timeSelection' in view) {
    const selection = isRecord(view.timeSelection) ? { ...view.timeSelection } : {};
    const anchor = selection.anchor;
    rangedKeys(selection, timeSelection);
    if (anchor === null) selection.anchor = null;
    view.timeSelection = selection;
  }
  if ('snapMode' in view && !SNAP_MODES.includes(view.snapMode)) delete view.snapMode;
  if ('stretchMode' in view && !STRETCH_MODES.includes(view.stretchMode)) delete view.stretchMode;
  return view;
}

const TEXT_OR_NULL = ['path', 'folder', 'serverPath', 'stemOf', 'loopKind', 'absPath', 'projPath'];
const NUMBER_OR_NULL = ['bpm', 'detectedBpm', 'firstBeat', 'detectedFirstBeat', 'markA', 'duration'];

function checkedSource(entry) {
  const saved = { ...entry };
  saved.name = typeof saved.name === 'string' ? saved.name : '';
  for (const key of ['size', 'lastModified']) saved[key] = inRange(R.source[key], saved[key], 0);
  for (const key of TEXT_OR_NULL) if (typeof saved[key] !== 'string') saved[key] = null;
  for (const key of NUMBER_OR_NULL) saved[key] = inRange(R.source[key], saved[key], null);
  if (typeof saved.beatmatch !== 'boolean') saved.beatmatch = null;
  saved.beatMap = Array.isArray(saved.beatMap) ? checkedList(saved.beatMap, R.beatAnchor) : null;
  saved.key ??= null;
  return saved;
}

const hasId = (entry) => typeof entry.id === 'string' || isFiniteNumber(entry.id);

// The document ready to load, with the number of clips left out for lack of their track; or
// null when it is no project this program can open.
export function checkedDocument(value) {
  if (!isProjectDocument(value) || nestingExceeds(value, MAX_NESTING)) return null;
  const document = withoutProtoKeys(value);
  const { project, clipsLeftOut } = checkedProject(document.project);
  return {
    document: {
      ...document,
      copyMedia: document.copyMedia === true,
      project,
      view: 'view' in document ? checkedView(document.view) : undefined,
      sources: listOf(document.sources).filter((s) => isRecord(s) && hasId(s)).map(checkedSource),
    },
    clipsLeftOut,
  };
}
