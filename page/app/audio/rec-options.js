// The recording input and options without the page: stored values read back over defaults,
// punch-in and loop recording excluding each other, and the menu's items.
export const MIC_KEY = 'corvessa:micId';
export const RECOPT_KEY = 'corvessa:recopts';

// A voice-over is recorded as the input delivers it.
export const RAW_AUDIO = { echoCancellation: false, noiseSuppression: false, autoGainControl: false };

export const REC_DEFAULTS = Object.freeze({ countIn: 0, monitor: 'off', punch: false, loopTakes: false });

const VALID = {
  countIn: (v) => v === 0 || v === 1 || v === 2,
  monitor: (v) => v === 'off' || v === 'dry' || v === 'reverb',
  punch: (v) => typeof v === 'boolean',
  loopTakes: (v) => typeof v === 'boolean',
};

function parseObject(text) {
  try {
    const value = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}

// The stored fields that make sense, over the defaults.
export function parseRecOpts(text) {
  const opts = { ...REC_DEFAULTS };
  const stored = parseObject(text) ?? {};
  for (const key of Object.keys(VALID)) if (VALID[key](stored[key])) opts[key] = stored[key];
  return opts;
}

export function parseMicChoice(text) {
  const stored = parseObject(text);
  if (!stored || typeof stored.id !== 'string') return { id: '', label: '' };
  return { id: stored.id, label: typeof stored.label === 'string' ? stored.label : '' };
}

export function withRecOpt(opts, key, value) {
  const next = { ...opts, [key]: value };
  if (key === 'punch' && value) next.loopTakes = false;
  if (key === 'loopTakes' && value) next.punch = false;
  return next;
}

// The audio inputs worth offering: the "default" and "communications" aliases stand for real
// devices the default item already covers.
export function listedInputs(devices) {
  return devices.filter((d) => d.kind === 'audioinput' && d.deviceId && d.deviceId !== 'default' && d.deviceId !== 'communications');
}

export function recTitle(id, label) {
  return `Input: ${id ? label || 'chosen input' : 'default (Windows/Mac setting)'} — click to change`;
}

const COUNT_IN = [
  [0, 'Count-in: off', ''],
  [1, 'Count-in: 1 bar', 'Count-in: 1 bar of clicks before recording'],
  [2, 'Count-in: 2 bars', 'Count-in: 2 bars of clicks before recording'],
];
const MONITOR = [
  ['off', 'Hear yourself: off', ''],
  ['dry', 'Hear yourself (headphones!)', "You'll hear your mic while recording — use headphones, or it will feed back"],
  ['reverb', 'Hear yourself with reverb (headphones!)', "You'll hear your mic with reverb while recording — use headphones"],
];
const TOGGLES = [
  ['punch', 'Punch-in: record only inside the loop region',
    'Punch-in on: set the loop region over the part to redo, select its track, and press Rec', 'Punch-in off'],
  ['loopTakes', 'Loop recording: every pass is a take',
    'Loop recording on: set a loop region and press Rec — each pass round the loop becomes a take', 'Loop recording off'],
];

// `set(key, value, message)` applies a choice.
export function recOptionItems(opts, set) {
  const choices = (key, rows) => rows.map(([value, label, message]) => ({
    label, checked: opts[key] === value, run: () => set(key, value, message),
  }));
  const toggles = TOGGLES.map(([key, label, on, off]) => ({
    label, checked: opts[key], run: () => set(key, !opts[key], opts[key] ? off : on),
  }));
  return ['-', ...choices('countIn', COUNT_IN), '-', ...choices('monitor', MONITOR), '-', ...toggles];
}
