// A MIDI controller driving the transport and the mixer: the stored map, the connection to the
// inputs and the handler of every message. The sound follows each message at once; headers and
// timeline are drawn again at most once per frame.
import { editor, state } from '../arrange/model.js';
import { focusedTrack } from '../arrange/tracks.js';
import { commands } from '../commands.js';
import { hooks } from '../hooks.js';
import { redraw } from '../ui/view.js';
import { fxOf } from '../arrange/fx-record.js';
import { applyTrackGains } from './live-mix.js';
import { applyMaster, masterOf, renderMasterControls } from './master-strip.js';
import { MIDI_KEY, learnControl, midiDb, midiFilter, midiHits, parseMidiMap, parseMidiMessage } from './midi-map.js';
import { stopAndReturn } from './transport.js';

const NO_WEB_MIDI = 'MIDI is not supported here — use Chrome or Edge, or the desktop app';

export const midi = {
  map: {},
  learn: null,
  access: null,
  held: new Set(),
  connecting: null,
  // the dialog's redraws while it is open: the action list and the status line
  renderList: () => {},
  renderStatus: () => {},
};

function readMidiMap() {
  let text = null;
  try {
    text = localStorage.getItem(MIDI_KEY);
  } catch {
    text = null;
  }
  midi.map = parseMidiMap(text);
}

// Storage that cannot be written leaves the map in force until the page closes.
export function storeMidiMap() {
  try {
    localStorage.setItem(MIDI_KEY, JSON.stringify(midi.map));
  } catch {
    // kept in memory only
  }
}

function markChanged() {
  if (!editor.unsaved) hooks.setDirty(true);
}

let headerFrame = 0;
function renderHeadersNextFrame() {
  if (headerFrame) return;
  headerFrame = requestAnimationFrame(() => {
    headerFrame = 0;
    hooks.renderHeaders();
    redraw();
  });
}

function setMasterFromMidi(value) {
  masterOf().volume = midiDb(value);
  renderMasterControls();
  applyMaster();
  markChanged();
}

function midiTrack(index, what, value) {
  const track = index == null ? focusedTrack() : state.tracks[index];
  if (!track) return;
  if (what === 'volume') track.volume = midiDb(value);
  else if (what === 'filter') fxOf(track).filter = midiFilter(value);
  else track.mute = !track.mute;
  applyTrackGains();
  markChanged();
  renderHeadersNextFrame();
}

// Buttons that run a project command do so by its id; the rest act on the transport and mixer.
const ACTION_RUNS = {
  play: () => commands.play(),
  stop: stopAndReturn,
  rec: () => commands.record(),
  loop: () => commands.loop(),
  metro: () => commands.metronome(),
  marker: () => commands.marker(),
  split: () => commands.split(),
  master: setMasterFromMidi,
  fvol: (v) => midiTrack(null, 'volume', v),
  ffilter: (v) => midiTrack(null, 'filter', v),
};
const NUMBERED = { vol: 'volume', filter: 'filter', mute: 'mute' };

function runAction(id, value) {
  if (ACTION_RUNS[id]) return ACTION_RUNS[id](value);
  const [, what, n] = /^(vol|filter|mute)(\d)$/.exec(id);
  midiTrack(Number(n) - 1, NUMBERED[what], value);
}

export function onMidiMessage(event) {
  const message = parseMidiMessage(event.data ?? []);
  if (!message) return;
  if (midi.learn) {
    learnControl(midi.map, midi.learn, message.key);
    midi.learn = null;
    storeMidiMap();
    midi.renderList();
    return;
  }
  for (const { id, value } of midiHits(midi.map, midi.held, message)) runAction(id, value);
}

function hookInputs(access) {
  for (const input of access.inputs.values()) input.onmidimessage = onMidiMessage;
}

// Asked once; a failed request may be asked again later.
export function connectMidi() {
  if (midi.access) return Promise.resolve(midi.access);
  if (typeof navigator.requestMIDIAccess !== 'function') return Promise.reject(new Error(NO_WEB_MIDI));
  midi.connecting ??= navigator.requestMIDIAccess({ sysex: false }).then(
    (access) => {
      midi.access = access;
      hookInputs(access);
      access.onstatechange = () => {
        hookInputs(access);
        midi.renderStatus();
      };
      return access;
    },
    (error) => {
      midi.connecting = null;
      throw error;
    },
  );
  return midi.connecting;
}

// At start: the stored map is read and, when it holds any mapping, the controller is connected
// without a word on failure.
export function connectStoredMidi() {
  readMidiMap();
  if (!Object.keys(midi.map).length || typeof navigator.requestMIDIAccess !== 'function') return;
  connectMidi().catch(() => {});
}
