// A decoded project document checked and put in shape before anything of the editor changes:
// lists that are not lists become empty, entries that are not records are dropped, numbers of
// the wrong type or not finite take their defaults, and keys this version does not know stay.
import { TRACK_COLORS, TRACK_H } from '../arrange/model.js';
import { defaultFx } from '../audio/fx-record.js';
import { isProjectDocument } from './codec.js';

// Deeper than any document this program writes; deeper ones are refused rather than risking
// the stack of every later walk over them (undo snapshots, saving).
export const MAX_NESTING = 200;

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const isFiniteNumber = (value) => typeof value === 'number' && Number.isFinite(value);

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

// Each field: its kind, and the value it takes when it holds something of another kind.
const NUMBER = (fallback) => ({ kind: 'number', fallback });
const TEXT = (fallback) => ({ kind: 'string', fallback });
const FLAG = (fallback) => ({ kind: 'boolean', fallback });
const POINTS = { kind: 'points' };

const TRACK_FIELDS = { name: TEXT(''), height: NUMBER(TRACK_H), volume: NUMBER(1), pan: NUMBER(0), mute: FLAG(false), solo: FLAG(false) };
const CLIP_FIELDS = {
  startBeat: NUMBER(0), offset: NUMBER(0), length: NUMBER(0), gain: NUMBER(1),
  pitch: NUMBER(0), fadeIn: NUMBER(0), fadeOut: NUMBER(0), reverse: FLAG(false),
  gainPts: POINTS, panPts: POINTS,
};
const TEMPO_CHANGE_FIELDS = { beat: NUMBER(0), bpm: NUMBER(120) };
const MARKER_FIELDS = { beat: NUMBER(0), name: TEXT('') };
const REGION_FIELDS = { beat: NUMBER(0), endBeat: NUMBER(0), name: TEXT('') };
const MASTER_FIELDS = { volume: NUMBER(1), limiter: FLAG(true) };

const points = (value) =>
  (Array.isArray(value) ? value : []).filter((p) => isRecord(p) && isFiniteNumber(p.r) && isFiniteNumber(p.v));

// Fields absent from the entry stay absent, except those the editor cannot do without.
function shaped(entry, fields, required = []) {
  const out = { ...entry };
  for (const [key, field] of Object.entries(fields)) {
    if (!(key in out) && !required.includes(key)) continue;
    if (field.kind === 'points') out[key] = points(out[key]);
    else if (field.kind === 'number' ? !isFiniteNumber(out[key]) : typeof out[key] !== field.kind) out[key] = field.fallback;
  }
  return out;
}

const records = (value, fields, required) =>
  (Array.isArray(value) ? value : []).filter(isRecord).map((entry) => shaped(entry, fields, required));

// A record shaped like `model`: every field of the model's kind, taking the model's value when
// it is missing or of another kind; fields the model lacks are kept.
function shapedLike(value, model) {
  if (!isRecord(value)) return structuredClone(model);
  const out = { ...value };
  for (const [key, fallback] of Object.entries(model)) {
    if (isRecord(fallback)) out[key] = shapedLike(out[key], fallback);
    else if (typeof fallback === 'number' ? !isFiniteNumber(out[key]) : typeof out[key] !== typeof fallback) out[key] = fallback;
  }
  return out;
}

// Automation lines: lists of points with a finite beat and value, by parameter.
function checkedEnv(env) {
  const out = {};
  for (const [param, points] of Object.entries(env)) {
    if (!Array.isArray(points)) continue;
    out[param] = points.filter((p) => isRecord(p) && isFiniteNumber(p.beat) && isFiniteNumber(p.v));
  }
  return out;
}

function checkedTrack(track, i) {
  const out = { ...track, fx: shapedLike(track.fx, defaultFx()) };
  if ('env' in out) out.env = isRecord(out.env) ? checkedEnv(out.env) : {};
  return withColor(out, i);
}

// Tracks are drawn in their colour, a "#rrggbb" text; others take the colour of their place.
const withColor = (track, i) =>
  /^#[0-9a-f]{6}$/i.test(track.color) ? track : { ...track, color: TRACK_COLORS[i % TRACK_COLORS.length] };

const positiveOr = (value, fallback) => (isFiniteNumber(value) && value > 0 ? value : fallback);

function checkedProject(project) {
  return {
    ...project,
    bpm: positiveOr(project.bpm, 120),
    beatsPerBar: positiveOr(project.beatsPerBar, 4),
    tracks: records(project.tracks, TRACK_FIELDS, ['name', 'height', 'volume', 'pan']).map(checkedTrack),
    clips: records(project.clips, CLIP_FIELDS, ['startBeat', 'offset', 'length', 'gain']),
    tempos: records(project.tempos, TEMPO_CHANGE_FIELDS, ['beat', 'bpm']).filter((t) => t.bpm > 0),
    markers: records(project.markers, MARKER_FIELDS, ['beat']),
    regions: records(project.regions, REGION_FIELDS, ['beat', 'endBeat']),
    master: shaped(isRecord(project.master) ? project.master : {}, MASTER_FIELDS, ['volume', 'limiter']),
  };
}

const SNAP_MODES = ['bar', 'beat', 'half', 'quarter', 'off'];
const STRETCH_MODES = ['pitch', 'resample'];

// View values of the wrong kind count as absent, so loading keeps or resets them.
function checkedView(value) {
  const view = isRecord(value) ? { ...value } : {};
  for (const key of ['pxPerBeat', 'scrollX', 'scrollY', 'playhead', 'metronomeVol']) {
    if (key in view && !isFiniteNumber(view[key])) delete view[key];
  }
  if ('loop' in view) {
    view.loop = isRecord(view.loop) ? { ...view.loop } : {};
    if ('on' in view.loop && typeof view.loop.on !== 'boolean') delete view.loop.on;
    for (const key of ['start', 'end']) if (key in view.loop && !isFiniteNumber(view.loop[key])) delete view.loop[key];
  }
  if ('timeSelection' in view) {
    const selection = isRecord(view.timeSelection) ? { ...view.timeSelection } : {};
    if (selection.anchor !== null && !isFiniteNumber(selection.anchor)) delete selection.anchor;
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
  for (const key of ['size', 'lastModified']) saved[key] = isFiniteNumber(saved[key]) ? saved[key] : 0;
  for (const key of TEXT_OR_NULL) if (typeof saved[key] !== 'string') saved[key] = null;
  for (const key of NUMBER_OR_NULL) if (!isFiniteNumber(saved[key])) saved[key] = null;
  if (typeof saved.beatmatch !== 'boolean') saved.beatmatch = null;
  if (!Array.isArray(saved.beatMap)) saved.beatMap = null;
  saved.key ??= null;
  return saved;
}

const hasId = (entry) => typeof entry.id === 'string' || isFiniteNumber(entry.id);

// The document ready to load, or null when it is no project this program can open.
export function checkedDocument(value) {
  if (!isProjectDocument(value) || nestingExceeds(value, MAX_NESTING)) return null;
  return {
    ...value,
    copyMedia: value.copyMedia === true,
    project: checkedProject(value.project),
    view: 'view' in value ? checkedView(value.view) : undefined,
    sources: (Array.isArray(value.sources) ? value.sources : []).filter((s) => isRecord(s) && hasId(s)).map(checkedSource),
  };
}
