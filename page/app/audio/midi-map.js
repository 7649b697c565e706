// Controller mapping without the page: the actions a control can drive, the message parsing,
// the fader and filter laws, learning and the once-per-press rule for buttons.
export const MIDI_KEY = 'corvessa:midi';

const numberedActions = (n) => [
  { id: `vol${n}`, label: `Track ${n}: volume`, kind: 'knob' },
  { id: `filter${n}`, label: `Track ${n}: DJ filter`, kind: 'knob' },
  { id: `mute${n}`, label: `Track ${n}: mute`, kind: 'button' },
];

export const MIDI_ACTIONS = [
  { id: 'play', label: 'Play / stop', kind: 'button' },
  { id: 'stop', label: 'Stop', kind: 'button' },
  { id: 'rec', label: 'Record voice-over', kind: 'button' },
  { id: 'loop', label: 'Loop on/off', kind: 'button' },
  { id: 'metro', label: 'Metronome on/off', kind: 'button' },
  { id: 'marker', label: 'Add marker', kind: 'button' },
  { id: 'split', label: 'Split at playhead', kind: 'button' },
  { id: 'master', label: 'Master volume', kind: 'knob' },
  { id: 'fvol', label: 'Selected track: volume', kind: 'knob' },
  { id: 'ffilter', label: 'Selected track: DJ filter', kind: 'knob' },
  ...[1, 2, 3, 4, 5, 6, 7, 8].flatMap(numberedActions),
];

const actionKinds = new Map(MIDI_ACTIONS.map((a) => [a.id, a.kind]));

const FADER_FLOOR_DB = -60;
const FADER_SPAN_DB = 66;
const MIDI_MAX = 127;
const MIDI_CENTRE = 64;
const PRESS_FROM = 64;

// 0 is silence; above it the square root spreads the loud end over most of the travel.
export function midiDb(v) {
  if (v <= 0) return 0;
  return 10 ** ((FADER_FLOOR_DB + FADER_SPAN_DB * Math.sqrt(v / MIDI_MAX)) / 20);
}

// A centre detent of one step either side; -1 is full low-pass, +1 full high-pass.
export function midiFilter(v) {
  if (Math.abs(v - MIDI_CENTRE) <= 1) return 0;
  return v < MIDI_CENTRE ? (v - MIDI_CENTRE) / MIDI_CENTRE : (v - MIDI_CENTRE) / (MIDI_MAX - MIDI_CENTRE);
}

// Control changes and note-ons with a velocity; everything else is null.
export function parseMidiMessage(data) {
  const [status = 0, d1 = 0, d2 = 0] = data;
  const type = status & 0xf0;
  const channel = status & 0x0f;
  if (type === 0xb0) return { key: `cc:${channel}:${d1}`, value: d2, pressed: d2 >= PRESS_FROM };
  if (type === 0x90 && d2 > 0) return { key: `note:${channel}:${d1}`, value: d2, pressed: true };
  return null;
}

// A stored map keeps only known actions with string keys; anything unreadable gives an empty map.
export function parseMidiMap(text) {
  let stored;
  try {
    stored = JSON.parse(text);
  } catch {
    return {};
  }
  if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return {};
  const map = {};
  for (const [id, key] of Object.entries(stored)) if (actionKinds.has(id) && typeof key === 'string') map[id] = key;
  return map;
}

// One control drives at most one action: learning it takes it away from any other.
export function learnControl(map, actionId, key) {
  for (const id of Object.keys(map)) if (map[id] === key) delete map[id];
  map[actionId] = key;
}

// The actions a parsed message runs, each with its value. A control-change button fires once
// per press (held until released); a note fires on every note-on. `held` is updated.
export function midiHits(map, held, message) {
  const hits = [];
  for (const [id, key] of Object.entries(map)) {
    if (key !== message.key) continue;
    if (actionKinds.get(id) === 'knob') {
      hits.push({ id, value: message.value });
      continue;
    }
    if (!message.pressed) {
      held.delete(key);
      continue;
    }
    if (key.startsWith('cc:') && held.has(key)) continue;
    held.add(key);
    hits.push({ id, value: message.value });
  }
  return hits;
}

// "CC 7 · ch 1", "Note 36 · ch 10", or a dash for no control.
export function controlLabel(key) {
  const match = /^(cc|note):(\d+):(\d+)$/.exec(key ?? '');
  if (!match) return '—';
  return `${match[1] === 'cc' ? 'CC' : 'Note'} ${match[3]} · ch ${Number(match[2]) + 1}`;
}
